#pragma once
// The extractor working folder and its marker files. Names compare without
// regard to case, as the front end and the communication program expect;
// files the extractor creates get the spelling given here.

#include <QString>
#include <optional>

namespace qddata {

namespace markers {
inline const QString kContinue = QStringLiteral("continue.txt");
inline const QString kAction = QStringLiteral("actfile.txt");
inline const QString kCancel = QStringLiteral("cancel.txt");
inline const QString kSelect = QStringLiteral("select.txt");
inline const QString kList = QStringLiteral("batch.txt");
inline const QString kListWorking = QStringLiteral("batchtmp.txt");
inline const QString kClaims = QStringLiteral("ecsfile.txt");
inline const QString kClaimsWorking = QStringLiteral("esclaim.txt");
inline const QString kClaimLog = QStringLiteral("esclaim.log");
inline const QString kReport = QStringLiteral("report.zlt");
inline const QString kComplete = QStringLiteral("complete.txt");
} // namespace markers

class MarkerFolder {
public:
    explicit MarkerFolder(QString folder) : folder_(std::move(folder)) {}

    const QString& path() const { return folder_; }

    // The path to create `name` under.
    QString pathFor(const QString& name) const;

    // The existing file `name`, whatever its case; empty when there is none.
    QString existing(const QString& name) const;
    bool exists(const QString& name) const { return !existing(name).isEmpty(); }

    // Deletes `name` when present; true when it was there and is gone.
    bool remove(const QString& name) const;

    // Renames `from` to `to` in this folder with one rename(2), never a
    // copy; no file named `to` may exist. The error number on failure.
    std::optional<int> rename(const QString& from, const QString& to) const;

    // A name beside `name` that no file has yet: "ecsfile.txt" becomes
    // "ecsfile-<stamp>.txt", then "ecsfile-<stamp>-2.txt" and so on.
    QString freeNameBeside(const QString& name, const QString& stamp) const;

private:
    QString folder_;
};

} // namespace qddata
