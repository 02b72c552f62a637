#pragma once
// Claims requests over many claims: claims made from the standard claim,
// each with its Submit ID in its narrative so that a page tells which claim
// it is, and what QDECP does with a finished batch.

#include "common/claim_file_decoder.h"
#include "extractor_harness.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

using common::ClaimPage;

inline bool sameFile(int fd, const QString& path)
{
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0
           && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// A sync call that fails with `error` the `nth` time the file or folder at
// `path` is synced, whatever else is synced in between.
inline std::function<int(int)> failingSyncOf(const QString& path, int nth, int error = EIO)
{
    auto seen = std::make_shared<int>(0);
    return [=](int fd) {
        if (sameFile(fd, path) && ++*seen == nth) {
            errno = error;
            return -1;
        }
        return ::fdatasync(fd);
    };
}

class ClaimsFixture : public ExtractorTest {
protected:
    std::vector<ClaimPage> decodedPages(const QByteArray& bytes)
    {
        const auto decoded = testing_support::decodeClaimFile(bytes, common::HeaderStyle::Masked);
        EXPECT_TRUE(decoded.ok) << decoded.error.toStdString();
        return decoded.pages;
    }
    std::vector<ClaimPage> decodedPages() { return decodedPages(folder.read("ecsfile.txt")); }

    // Claims `first` to `last`, each a copy of the standard claim 123.
    void addClaims(int first, int last)
    {
        db().addStandardClaim();
        db().copyClaims(123, first, last, [](qint64 id) { return QStringLiteral(R"("Narrative" = 'Claim %1')").arg(id); });
        if (first > 123 || last < 123) db().exec(R"(delete from "Ins Claim Info" where "Submit ID" = 123)");
        else db().exec(R"(update "Ins Claim Info" set "Narrative" = 'Claim 123' where "Submit ID" = 123)");
    }

    // As QDECP takes a finished batch: the claims of ecsfile.txt (told by
    // their narratives) join `handedOver`, and both files go.
    void takeBatch(const char* what)
    {
        if (!folder.exists("ecsfile.txt")) return;
        const auto pages = decodedPages();
        EXPECT_EQ(reportLines(folder.read("report.zlt")), int(pages.size())) << what;
        for (const ClaimPage& page : pages)
            handedOver << QString::fromLatin1(page.text(54, 0, 20).trimmed()).section(QLatin1Char(' '), 1);
        QFile::remove(folder.file("ecsfile.txt"));
        QFile::remove(folder.file("report.zlt"));
    }

    // Every claim of `selected` that is marked sent now (and was not marked
    // before, `premarked`) was handed over once; every other one is named on
    // standard error and in complete.txt.
    void expectMarkedExactlyWhenHandedOverOnce(const QStringList& selected, const char* what,
                                               const QStringList& premarked = {})
    {
        const QStringList marked = markedSent();
        QStringList newlyMarked;
        for (const QString& id : marked)
            if (!premarked.contains(id)) newlyMarked << id;
        QStringList once = handedOver;
        once.removeDuplicates();
        EXPECT_EQ(once.size(), handedOver.size()) << what << ": a claim handed over twice";
        std::sort(once.begin(), once.end());
        std::sort(newlyMarked.begin(), newlyMarked.end());
        EXPECT_EQ(once, newlyMarked) << what;
        const QString said = errors.str().c_str();
        const QString complete = folder.read("complete.txt");
        for (const QString& id : selected) {
            if (handedOver.contains(id)) continue;
            const QRegularExpression named(QStringLiteral("\\b%1\\b").arg(id));
            EXPECT_TRUE(said.contains(named)) << what << ": claim " << id.toStdString() << " not named: " << errors.str();
            if (folder.exists("complete.txt")) {
                EXPECT_TRUE(complete.contains(named)) << what << ": claim " << id.toStdString() << " not in complete.txt";
            }
        }
    }

    // Starts afresh: an empty practice database and working folder.
    void startAfresh()
    {
        db().reset();
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files)) QFile::remove(folder.file(name));
        handedOver.clear();
        errors.str({});
        console.str({});
    }

    QStringList handedOver;
    static QByteArray selection(int first, int last)
    {
        QByteArray text;
        for (int id = first; id <= last; ++id) text += QByteArray::number(id) + "\r\n";
        return text;
    }
    QStringList markedSent()
    {
        return db().column(R"(select "Submit ID" from "Ins Claim Info" where "Claim status" = 2 order by "Submit ID")");
    }
    // An earlier claim file `name` is kept as `kept` and the request still
    // hands over its own claim.
    void expectKeptBeside(const QString& name, const QString& kept, const QString& message)
    {
        db().addStandardClaim();
        folder.write(name, "earlier claims");
        run("c", "123\r\n");
        EXPECT_EQ(folder.read(kept), "earlier claims");
        EXPECT_TRUE(errorLines().filter(message + kept).size() == 1) << errors.str();
        EXPECT_EQ(decodedPages().size(), 1u);
    }
    static QStringList ids(int first, int last)
    {
        QStringList list;
        for (int id = first; id <= last; ++id) list << QString::number(id);
        return list;
    }
    static int reportLines(const QByteArray& report) { return int(report.count('\n')); }
};


} // namespace testing_support
