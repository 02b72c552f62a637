#pragma once
// select.txt: one report entry id per line, as the claim picker writes
// them. The digits of a line are its id; every other character is skipped.

#include <QIODevice>
#include <optional>

namespace flat {

class SelectionFile {
public:
    explicit SelectionFile(QIODevice& in) : in_(in) {}

    struct Line {
        // nullopt for a line without digits, or with more than an id holds.
        std::optional<qint32> id;
    };

    // The next line; nullopt at the end of the file. A last line without
    // its line feed still counts when it holds any character.
    std::optional<Line> next();

private:
    QIODevice& in_;
};

} // namespace flat
