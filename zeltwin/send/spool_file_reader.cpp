// The reading of one spool file: the line loop, the text collection and
// the per-claim summaries.

#include "spool_capture.h"

#include "common/report_line.h"
#include "platform/ansi_text.h"
#include "platform/basic_runtime.h"
#include "platform/text_lines.h"
#include "zeltwin/shell/string_functions.h"

#include <optional>

namespace zeltwin {

using platform::basic::Trim;
using platform::basic::UCase;
namespace sf = StringFunctions;

namespace {

const QString kSeparator = QStringLiteral("~~NEW CLAIM~~");
const QString kDigits = QStringLiteral("0123456789");

// The value of a run of digits, as CLng(Val(...)) gives it (0 when it
// does not fit); short runs, the page positions, are read directly.
int wholeNumber(const QString& digits)
{
    if (digits.size() > 9) return platform::basic::CLng(platform::basic::Val(digits)).value_or(0);
    int value = 0;
    for (QChar c : digits) value = value * 10 + (c.unicode() - '0');
    return value;
}

// The spool file read a block at a time; lines are cut out of the block in
// memory rather than taken from the device byte by byte. Lines follow the
// rules of the old text files: they end with CR LF, CR or LF, and one that
// runs past kMaxTextLineBytes is cut there.
class BlockReader {
public:
    explicit BlockReader(QIODevice& device) : device_(device) {}

    bool atEnd() { return !available(); }

    bool getChar(char& c)
    {
        if (!available()) return false;
        c = block_[at_++];
        return true;
    }

    // The next line without its line end, into `into` (whose storage is
    // reused); empty at the end of the file.
    void readLine(QString& into)
    {
        if (!available()) return platform::fromAnsi({}, into);
        if (const auto whole = lineInBlock()) return platform::fromAnsi(*whole, into);
        QByteArray line;
        while (available()) {
            const char* start = block_.constData() + at_;
            const qsizetype room = qMin(block_.size() - at_, platform::kMaxTextLineBytes - line.size());
            qsizetype length = 0;
            while (length < room && start[length] != '\r' && start[length] != '\n') ++length;
            line.append(start, length);
            at_ += length;
            if (length < room) {
                takeLineEnd();
                break;
            }
            if (line.size() == platform::kMaxTextLineBytes) {
                // A piece cut at the limit owns the line end behind it.
                if (available() && (block_[at_] == '\r' || block_[at_] == '\n')) takeLineEnd();
                break;
            }
        }
        platform::fromAnsi(line, into);
    }

private:
    static constexpr qsizetype kBlockBytes = 64 * 1024;

    // The next line when it lies whole in the block, its line end with it
    // (the common case, decoded without a copy of its bytes first).
    std::optional<QByteArrayView> lineInBlock()
    {
        const char* start = block_.constData() + at_;
        const qsizetype room = qMin(block_.size() - at_, platform::kMaxTextLineBytes);
        qsizetype length = 0;
        while (length < room && start[length] != '\r' && start[length] != '\n') ++length;
        // A CR at the block's end may have its LF in the next block.
        if (length == room || (start[length] == '\r' && at_ + length + 1 == block_.size())) return std::nullopt;
        at_ += length;
        takeLineEnd();
        return QByteArrayView(start, length);
    }

    bool available()
    {
        if (at_ < block_.size()) return true;
        block_.resize(kBlockBytes);
        const qint64 got = device_.read(block_.data(), kBlockBytes);
        block_.resize(got > 0 ? got : 0);
        at_ = 0;
        return got > 0;
    }

    // At a CR or LF: takes it, and a LF right behind a CR.
    void takeLineEnd()
    {
        const char end = block_[at_++];
        if (end == '\r' && available() && block_[at_] == '\n') ++at_;
    }

    QIODevice& device_;
    QByteArray block_;
    qsizetype at_ = 0;
};

class SpoolFileReader {
public:
    SpoolFileReader(QIODevice& device, const SpoolCaptureConfig& config)
        : lines_(device), c_(config)
    {
    }

    SpoolFileOutput run()
    {
        writeClaimLine(kSeparator);
        lineLoop();
        writeReportLine();
        return std::move(out_);
    }

private:
    bool atEnd() { return lines_.atEnd(); }

    // Reads the next line into line_.
    void readLine()
    {
        if (c_.endOfLine == QLatin1String("\r\n")) return lines_.readLine(line_);
        line_ = sf::ReadUntilDelimiterFrom([this](char& byte) { return lines_.getChar(byte); }, c_.endOfLine);
    }

    void writeClaimLine(const QString& text)
    {
        out_.claimLines += platform::toAnsi(text);
        out_.claimLines += "\r\n";
    }

    void writeReportLine()
    {
        out_.reportLines += common::formatReportLine({Trim(patient_), Trim(payer_), Trim(date_), Trim(total_)});
    }

    bool holdsMarker(const QString& text) const
    {
        return !c_.claimMarker.isEmpty() && platform::basic::UCaseContains(text, c_.claimMarker);
    }

    // The claim-end test: the marker closes a claim and this line holds it.
    bool claimEnds(const QString& text) const
    {
        return !c_.claimMarker.isEmpty() && !markerFound_ && !c_.markerOpens && holdsMarker(text);
    }

    // Writes the item once; the claim summary must not write it again.
    void writeItemIfAny(const QString& removed)
    {
        if (!Trim(sf::RemoveChars(collected_, removed)).isEmpty() && !Trim(positionText_).isEmpty()) {
            writeClaimLine(Trim(positionText_));
            writeClaimLine(collected_);
        }
        positionText_.clear();
    }

    // With several claims per file, a marker line ends the claim before it.
    void writeClaimSummary(const QString& text)
    {
        if (!c_.severalPerFile || !holdsMarker(text)) return;
        if (!Trim(sf::RemoveChars(collected_, QStringLiteral("()<>"))).isEmpty() && !Trim(positionText_).isEmpty()) {
            writeClaimLine(Trim(positionText_));
            writeClaimLine(collected_);
            collected_.clear();
            positionText_.clear();
        }
        writeClaimLine(kSeparator);
        if (!Trim(patient_ + payer_ + date_ + total_).isEmpty()) writeReportLine();
        patient_.clear();
        payer_.clear();
        date_.clear();
        total_.clear();
    }

    // Reads the next line and passes it on; true when it ends the claim.
    bool readAndCheck()
    {
        readLine();
        writeClaimSummary(line_);
        return claimEnds(line_);
    }

    // Reads `count` lines (as far as the file goes); true when one ended
    // the claim.
    bool skipLines(int count)
    {
        for (int i = 0; i < count; ++i) {
            if (atEnd()) continue;
            if (readAndCheck()) return true;
        }
        return false;
    }

    bool skipToFirstMarker()
    {
        while (!atEnd()) {
            readLine();
            if (holdsMarker(line_)) return markerFound_ = true;
        }
        return false;
    }

    void readPosition()
    {
        const qsizetype key = line_.indexOf(QLatin1String(" M "));
        const QString reversed = sf::ReverseString(line_.left(key));
        const QString d1 = sf::ExtractFirstRun(reversed, kDigits);
        const QString rest = d1.isEmpty() ? reversed : reversed.mid(reversed.indexOf(d1) + d1.size());
        const QString d2 = sf::ExtractFirstRun(rest, kDigits);
        const QString yText = sf::ReverseString(d1);
        const QString xText = sf::ReverseString(d2);
        y_ = wholeNumber(yText);
        x_ = wholeNumber(xText);
        positionText_ = xText + QLatin1Char(' ') + yText;
    }

    // Moves from the index line to the data line; true when the claim ended.
    bool findDataLine()
    {
        if (c_.dataKey != c_.indexKey) {
            while (!line_.contains(c_.dataKey) && !atEnd())
                if (readAndCheck()) break;
            return skipLines(c_.dataOffset);
        }
        return skipLines(c_.dataOffset - c_.indexOffset);
    }

    void collectOnce()
    {
        qsizetype p = line_.indexOf(QLatin1Char('('));
        bool angle = false;
        if (p < 0 && !c_.statements) {
            p = line_.indexOf(QLatin1Char('<'));
            angle = p >= 0 && collected_.isEmpty();
        }
        // The line is upper-cased only where it is taken.
        if (p >= 0) {
            if (collected_.isEmpty())
                collected_ = UCase(line_.mid(p));
            else if (c_.statements || line_.contains(QLatin1Char(')')))
                collected_ = collected_.left(collected_.size() - 1) + UCase(line_.mid(p + 1));
        }
        const QChar closer = angle ? QLatin1Char('>') : QLatin1Char(')');
        const qsizetype last = collected_.lastIndexOf(closer);
        if (last >= 0)
            collected_.truncate(last + 1);
        else if (c_.statements)
            collected_.clear();
    }

    // Collects the text item that begins on the data line. A line that
    // holds the index key or a claim marker ends the collection and is
    // taken up again by the line loop, so the item is finished (written,
    // its summary field set) before the claim around it ends. True when
    // the line ended the claim.
    bool collectText()
    {
        collected_.clear();
        do {
            collectOnce();
            readLine();
            if (claimEnds(line_)) return true;
            if (platform::basic::UCaseContains(line_, c_.indexKey) || (c_.severalPerFile && holdsMarker(line_))) {
                pending_ = true;
                return false;
            }
        } while (collected_.size() < 150 && !line_.startsWith(QLatin1Char(';')) && !atEnd());
        return false;
    }

    void addToField(QString& field, const PositionTriple& at, const QString& text) const
    {
        if (y_ == at.line && x_ >= at.fromX && x_ <= at.toX) field += QLatin1Char(' ') + text;
    }

    void collectFields()
    {
        if (!c_.listing) return;
        if (collected_.size() < 2) collected_ = collected_.leftJustified(2, QLatin1Char(' '));
        const QString text = collected_.mid(1, collected_.size() - 2);
        addToField(payer_, c_.payer, text);
        addToField(patient_, c_.patient, text);
        addToField(date_, c_.date, text);
        addToField(total_, c_.total, text);
    }

    // A line kept back by the collection is taken up even when it was the
    // file's last line, so that the item on it is not lost.
    void lineLoop()
    {
        while (!atEnd() || pending_) {
            if (!c_.claimMarker.isEmpty() && !markerFound_ && c_.markerOpens && !skipToFirstMarker()) return;
            if (pending_)
                pending_ = false;
            else
                readLine();
            writeClaimSummary(line_);
            if (claimEnds(line_)) return;
            // Most lines are not index lines: only those are upper-cased.
            if (!platform::basic::UCaseContains(line_, c_.indexKey)) continue;
            line_ = UCase(line_);
            if (skipLines(c_.indexOffset)) return;
            if (line_.isEmpty() || !line_.contains(QLatin1String(" M "))) continue;
            readPosition();
            if (findDataLine()) return;
            const bool claimEnded = collectText();
            writeItemIfAny(c_.statements ? QStringLiteral("()") : QStringLiteral("()<>"));
            collectFields();
            collected_.clear();
            if (claimEnded) return;
        }
    }

    BlockReader lines_;
    const SpoolCaptureConfig& c_;
    SpoolFileOutput out_;

    QString line_;
    bool pending_ = false;
    bool markerFound_ = false;
    QString patient_, payer_, date_, total_;
    QString collected_, positionText_;
    int x_ = 0, y_ = 0;
};

} // namespace

SpoolFileOutput captureSpoolFile(QIODevice& device, const SpoolCaptureConfig& config)
{
    return SpoolFileReader(device, config).run();
}

} // namespace zeltwin
