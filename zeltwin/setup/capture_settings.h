#pragma once
// The text forms the capture-file dialogs split and join: the line-map
// entry ("line,column,length") and the packed spool setting (eight fields
// joined by "|"), and what each of the two dialogs -- claims and
// statements -- keeps where.

#include "zeltwin/shell/service.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace zeltwin {

// A line-map entry's three boxes. The setting is trimmed as a whole; the
// first comma ends the line, the second the column, and the length takes
// the rest (further commas included). Parts missing from an entry with
// fewer commas show as empty boxes. An empty setting gives `defaults`.
using LineMapBoxes = std::array<QString, 3>;
LineMapBoxes splitLineMapEntry(const QString& setting, const LineMapBoxes& defaults);

// first "," trimmed second "," third, with runs of blanks collapsed.
QString joinLineMapEntry(const LineMapBoxes& boxes);

// The spool capture's settings as its boxes show them.
struct SpoolFields {
    QString folder;
    QString indexKey;
    QString indexOffset;
    QString dataKey;
    QString dataOffset;
    QString marker;
    bool markerAtEnd = false;
    QString eolChars;
};

// Reads a stored packed setting for the boxes: keys and marker upper-cased
// (the folder keeps its case), blank fields replaced by their defaults
// (`defaultFolder`, " M ", "0", " M ", "1", no marker, BEG), an end-of-line
// field without any digit read as "10".
SpoolFields readSpoolSetting(const QString& packed, const QString& defaultFolder);

// The packed setting the store writes: folder, offsets, marker and
// end-of-line codes trimmed, the keys as typed. A "|" inside a field
// would shift every later field, so it is left out.
QString packSpoolSetting(const SpoolFields& fields);

enum class CaptureKind { Claims, Statements };

struct FormatOption {
    int index;
    const char* keyword;
};

struct LineMapRow {
    CService::Setting setting;
    int firstBox;  // txtMap_<firstBox> .. txtMap_<firstBox + 2>
    LineMapBoxes defaults;
};

// Everything that tells the statement dialog from the claim dialog.
struct CaptureLayout {
    CaptureKind kind;
    const char* formName;
    std::vector<LineMapRow> rows;
    CService::Setting linesPerItem, linesToSkip, maxLines, cleanCR, repMethod, nameFormat;
    CService::Setting uploadPath, compress, deleteWhenDone, repFormat, zeroByte, spoolFolder, spoolQuantity;
    const char* secondMethod;  // report method of optReports_1
    std::vector<FormatOption> fillOrder;  // keywords compared in this order
    std::vector<int> storeOrder;          // options tested in this order
    int connexIndex;
    int kwzeltIndex;
    const char* lfmButton;
    const char* fmlButton;
    const char* fileBox;
    const char* markerBox;
    const char* itemsPerFile;  // option array: 0 one item per file, 1 several
    const char* fileFrames;    // frame array of the file tab
    const char* defaultFileName;
    // The zero-byte choice only stands with manual web upload (statements).
    bool zeroByteNeedsManualUpload;
    // Every key in the file box marks the dialog changed (claims).
    bool everyFileKeyChanges;
    // The main window's prepare-claims picture follows the format (claims).
    bool drivesPreparePicture;

    const char* linesMessage;
    const char* folderMessage;
    const char* helpTitle;
    QStringList helpLines;
    const char* browseTitle;
    const char* endMarkerMessage;
    QStringList invalidSelectionLines;

    // The txtMap boxes this dialog has.
    std::vector<int> mapBoxes() const;
    // The keyword of a format option; empty for any other index.
    QString keywordOf(int index) const;
    bool isFormatOption(int index) const;
};

const CaptureLayout& captureLayout(CaptureKind kind);

// The help line that shows a sample file name with a date tag.
QString sampleFileNameLine();

} // namespace zeltwin
