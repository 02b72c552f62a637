/*
 * Describes where the claims and statements forms differ, and converts their stored settings to
 * and from what the boxes show. claimLayout and statementLayout each build one CaptureLayout: the
 * settings, button names, format indexes and messages of its form. captureLayout hands out
 * references to these two, built once. The line-map helpers split and join the three-part
 * "line,start,length" entries. readSpoolSetting and packSpoolSetting unpack and pack the KWZELT
 * spool setting, whose eight fields are joined by '|'.
 */
#include "capture_settings.h"

#include "platform/basic_runtime.h"
#include "zeltwin/shell/string_functions.h"

namespace zeltwin {
namespace {

using platform::basic::Trim;
using platform::basic::UCase;
using S = CService::Setting;

// Separator of the packed spool fields. packSpoolSetting strips it from every field, so the field
// count stays eight.
const QChar kSpoolSeparator = QLatin1Char('|');

bool isBlank(const QString& text) { return Trim(text).isEmpty(); }

QString orDefault(const QString& field, const char* fallback)
{
    return isBlank(field) ? QString::fromLatin1(fallback) : field;
}

// Checks for ASCII digits 0 to 9 only.
bool hasDigit(const QString& text)
{
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return true;
    }
    return false;
}

QString withoutSeparator(QString field) { return field.remove(kSpoolSeparator); }

QString quoted(const char* text) { return QLatin1Char('"') + QString::fromLatin1(text) + QLatin1Char('"'); }

// item fills the first line and itemCapital the two date lines, so statements read "The statement
// file" and then "If the Statement file".
QStringList helpLines(const char* item, const char* itemCapital)
{
    return {
        QStringLiteral("The ") + QString::fromLatin1(item) + QStringLiteral(" file name may contain the wildcard characters ")
            + quoted("*") + QStringLiteral(" and ") + quoted("?") + QStringLiteral(". However only the first file found will be sent."),
        QStringLiteral("If the ") + QString::fromLatin1(itemCapital) + QStringLiteral(" file name is a long date (for example ")
            + quoted("08131999") + QStringLiteral("), then use ") + quoted("<LDATE>") + QStringLiteral(" as the name."),
        QStringLiteral("If the ") + QString::fromLatin1(itemCapital) + QStringLiteral(" file name is a short date (for example ")
            + quoted("081399") + QStringLiteral("), then use ") + quoted("<SDATE>") + QStringLiteral(" as the name."),
        sampleFileNameLine(),
    };
}

CaptureLayout claimLayout()
{
    CaptureLayout l{};
    l.kind = CaptureKind::Claims;
    l.formName = "frmClaim";
    // Each row names its setting, the first of its three boxes, and the defaults for line, start
    // and length. The four claim rows use boxes 0 to 11.
    l.rows = {{S::PayerName, 0, {"1", "40", "30"}},
              {S::PatientName, 3, {"6", "3", "25"}},
              {S::DateOfService, 6, {"35", "2", "8"}},
              {S::ClaimTotal, 9, {"56", "70", "8"}}};
    l.linesPerItem = S::LinesPerClaim;
    l.linesToSkip = S::LinesToSkip;
    l.maxLines = S::MaxLinesToPrint;
    l.cleanCR = S::CleanCR;
    l.repMethod = S::RepMethod;
    l.nameFormat = S::PatNameFormat;
    l.uploadPath = S::UploadPath;
    l.compress = S::Compress;
    l.deleteWhenDone = S::ClaimDelete;
    l.repFormat = S::RepFormat;
    l.zeroByte = S::ZeroByte;
    l.spoolFolder = S::SpoolFolder;
    l.spoolQuantity = S::SpoolClaimQty;
    l.secondMethod = "CLAIMS";
    // fillOrder pairs optFormat indexes with keywords and is searched when filling. storeOrder is
    // the order in which store tests the buttons.
    l.fillOrder = {{0, "IMAGE"}, {1, "ECF"}, {2, "CONNEX"}, {3, "OTHER"}, {4, "KWPRINT"},
                   {5, "KWZELT"}, {8, "DXIMAGE"}, {6, "QDIMAGE"}};
    l.storeOrder = {0, 1, 2, 3, 4, 5, 8, 6};
    l.connexIndex = 2;
    l.kwzeltIndex = 5;
    l.lfmButton = "optNameFormat_1";
    l.fmlButton = "optNameFormat_0";
    l.fileBox = "txtClaimFile";
    l.markerBox = "txtClaimMarker";
    l.itemsPerFile = "optNumClaims";
    l.fileFrames = "fraClaimFile";
    l.defaultFileName = "ECSFILE.TXT";
    l.zeroByteNeedsManualUpload = false;
    l.everyFileKeyChanges = true;
    l.drivesPreparePicture = true;
    l.linesMessage = "The number of lines per claim must be greater than or equal to the largest \"Line #\" value";
    l.folderMessage = "The claim filename you selected is a FOLDER. Please select a filename that is not a folder.";
    l.helpTitle = "Claim File Help";
    l.helpLines = helpLines("claim", "claim");
    l.browseTitle = "Claim Filename";
    l.endMarkerMessage = "The number of claims per file will be changed to 1.";
    l.invalidSelectionLines = {
        QStringLiteral("INVALID SELECTION"),
        QStringLiteral("If the claim marker string is at the end of the claim then only one claim per file is allowed."),
        QStringLiteral("If desired, change the claim marker to be at the beginning of the file, then try to make this "
                       "selection."),
    };
    return l;
}

CaptureLayout statementLayout()
{
    CaptureLayout l{};
    l.kind = CaptureKind::Statements;
    l.formName = "frmStatement";
    l.rows = {{S::StatePatientName, 0, {"1", "40", "30"}},
              {S::StateDateOfService, 3, {"6", "3", "25"}},
              {S::StateTotal, 6, {"35", "2", "8"}}};
    l.linesPerItem = S::LinesPerState;
    l.linesToSkip = S::StateLinesToSkip;
    l.maxLines = S::StateMaxLinesToPrint;
    l.cleanCR = S::StateCleanCR;
    l.repMethod = S::StateRepMethod;
    l.nameFormat = S::StatePatNameFormat;
    l.uploadPath = S::StateUploadPath;
    l.compress = S::StateCompress;
    l.deleteWhenDone = S::StateDelete;
    l.repFormat = S::StateRepFormat;
    l.zeroByte = S::StateZeroByte;
    l.spoolFolder = S::StateSpoolFolder;
    l.spoolQuantity = S::SpoolStateQty;
    l.secondMethod = "STATEMENTS";
    // For statements, CONNEX sits at index 1. Indexes 6 and 7 of the same button array are the
    // name-order buttons, so keywordOf gives them no keyword.
    l.fillOrder = {{0, "IMAGE"}, {3, "OTHER"}, {5, "KWZELT"}, {1, "CONNEX"}};
    l.storeOrder = {0, 3, 1, 5};
    l.connexIndex = 1;
    l.kwzeltIndex = 5;
    l.lfmButton = "optFormat_6";
    l.fmlButton = "optFormat_7";
    l.fileBox = "txtStatementFile";
    l.markerBox = "txtStatementMarker";
    l.itemsPerFile = "optNumStatements";
    l.fileFrames = "fraStatementFile";
    l.defaultFileName = "STATFILE.TXT";
    // Statements lock the empty-file choice while auto-login is on; claims do not.
    l.zeroByteNeedsManualUpload = true;
    l.everyFileKeyChanges = false;
    l.drivesPreparePicture = false;
    l.linesMessage = "The number of lines per statement must be greater than or equal to the largest \"Line #\" value";
    l.folderMessage =
        "The statement filename you selected is a FOLDER. Please select a filename that is not a folder.";
    l.helpTitle = "Statement File Help";
    l.helpLines = helpLines("statement", "Statement");
    l.browseTitle = "Statement Filename";
    l.endMarkerMessage = "The number of statements per file will be changed to 1.";
    l.invalidSelectionLines = {
        QStringLiteral("INVALID SELECTION"),
        QStringLiteral("If the statement marker string is at the end of the statement then only one statement per "
                       "file is allowed."),
        QStringLiteral("If desired, change the statement marker to be at the beginning of the file, then try to make "
                       "this selection."),
    };
    return l;
}

} // namespace

QString sampleFileNameLine()
{
    // The sample names a path of this platform.
    return QStringLiteral("Sample filename: \"/home/office/claims/<LDATE>.TXT\"");
}

LineMapBoxes splitLineMapEntry(const QString& setting, const LineMapBoxes& defaults)
{
    const QString s = Trim(setting);
    // Only a setting that is wholly blank takes the defaults. "6,3,25" gives {"6","3","25"}, "6"
    // gives {"6","",""}, "6,3" gives {"6","3",""}, and "1,2,3,4" gives a third box of "3,4".
    if (s.isEmpty()) return defaults;
    LineMapBoxes boxes;
    const qsizetype first = s.indexOf(QLatin1Char(','));
    if (first < 0) {
        boxes[0] = s;
        return boxes;
    }
    boxes[0] = s.left(first);
    const QString rest = s.mid(first + 1);
    const qsizetype second = rest.indexOf(QLatin1Char(','));
    if (second < 0) {
        boxes[1] = rest;
        return boxes;
    }
    boxes[1] = rest.left(second);
    boxes[2] = rest.mid(second + 1);
    return boxes;
}

QString joinLineMapEntry(const LineMapBoxes& boxes)
{
    // Inverse of splitLineMapEntry. Only the start box is trimmed before the join, and the result
    // goes through CollapseSpaces.
    return StringFunctions::CollapseSpaces(boxes[0] + QLatin1Char(',') + Trim(boxes[1]) + QLatin1Char(',') + boxes[2]);
}

SpoolFields readSpoolSetting(const QString& packed, const QString& defaultFolder)
{
    // Fields 1 to 8 of the packed text. Every field except the folder and the line ends is
    // uppercased.
    const auto field = [&packed](int n) { return StringFunctions::GetDelimitedField(packed, n, kSpoolSeparator); };
    const auto code = [&field](int n) { return UCase(field(n)); };
    SpoolFields f;
    // Blank fields fall back: the default folder, " M " for both keys, offsets "0" and "1", and an
    // empty marker.
    f.folder = isBlank(field(1)) ? defaultFolder : field(1);
    f.indexKey = orDefault(code(2), " M ");
    f.indexOffset = orDefault(code(3), "0");
    f.dataKey = orDefault(code(4), " M ");
    f.dataOffset = orDefault(code(5), "1");
    f.marker = isBlank(code(6)) ? QString() : code(6);
    // Only "END" in field 7 puts the marker at the end; anything else, blank included, means the
    // beginning.
    f.markerAtEnd = Trim(code(7)) == QLatin1String("END");
    f.eolChars = Trim(field(8));
    // A line-end field without any digit becomes "10"; an empty one stays empty.
    if (!f.eolChars.isEmpty() && !hasDigit(f.eolChars)) f.eolChars = QStringLiteral("10");
    return f;
}

QString packSpoolSetting(const SpoolFields& f)
{
    // Folder, offsets, marker and line ends are trimmed, but the two keys are not, so a key such
    // as the default " M " keeps its spaces.
    const QStringList fields = {
        Trim(f.folder), f.indexKey, Trim(f.indexOffset), f.dataKey, Trim(f.dataOffset), Trim(f.marker),
        f.markerAtEnd ? QStringLiteral("END") : QStringLiteral("BEG"), Trim(f.eolChars),
    };
    QStringList clean;
    for (const QString& field : fields) clean << withoutSeparator(field);
    return clean.join(kSpoolSeparator);
}

std::vector<int> CaptureLayout::mapBoxes() const
{
    // Claims give 0 to 11, then 12 and 13 (14 boxes). Statements give 0 to 8, then 12 and 13 (11
    // boxes).
    std::vector<int> boxes;
    for (const LineMapRow& row : rows) {
        for (int k = 0; k < 3; ++k) boxes.push_back(row.firstBox + k);
    }
    boxes.push_back(12);
    boxes.push_back(13);
    return boxes;
}

QString CaptureLayout::keywordOf(int index) const
{
    // An index not in fillOrder gets an empty keyword, which isFormatOption relies on.
    for (const FormatOption& option : fillOrder) {
        if (option.index == index) return QString::fromLatin1(option.keyword);
    }
    return QString();
}

bool CaptureLayout::isFormatOption(int index) const { return !keywordOf(index).isEmpty(); }

const CaptureLayout& captureLayout(CaptureKind kind)
{
    // Function-local statics are built once on first call and live until exit, so the references
    // each dialog holds stay valid.
    static const CaptureLayout claims = claimLayout();
    static const CaptureLayout statements = statementLayout();
    return kind == CaptureKind::Claims ? claims : statements;
}

} // namespace zeltwin
