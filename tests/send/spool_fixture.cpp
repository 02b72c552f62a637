/*
 * Builds the spool-file fixtures for the capture tests and the harness they run in. crlf turns a
 * list of lines into CR LF text. claimPage writes one claim as a page of positioned show commands,
 * and claimItems gives the position and bracketed-text lines the capture makes of that same page.
 * Both take the same four fields, so a test can put a capture's output beside the expected lines
 * for one claim. CaptureHarness sets claims and statements alike to the spool capture.
 */
#include "spool_fixture.h"

#include <QDir>

namespace send_test {

QByteArray crlf(std::initializer_list<const char*> lines)
{
    QByteArray out;
    // Every line, the last one included, ends in CR LF, so {"a", "b"} gives "a\r\nb\r\n" and an
    // empty list gives an empty array.
    for (const char* line : lines) out += QByteArray(line) + "\r\n";
    return out;
}

QByteArray claimPage(const char* patient, const char* payer, const char* date, const char* total)
{
    // The QByteArray temporaries last until the end of this return statement, so the constData()
    // pointers stay valid while crlf copies them; only the total is bracketed with < >, the other
    // three fields with ( ).
    return crlf({"%!PS-Adobe", QByteArray("100 200 M (").append(patient).append(") show").constData(),
                 QByteArray("300 200 M (").append(payer).append(") show").constData(),
                 QByteArray("100 400 M (").append(date).append(") show").constData(),
                 QByteArray("500 400 M <").append(total).append("> show").constData(), "showpage"});
}

QByteArray claimItems(const char* patient, const char* payer, const char* date, const char* total)
{
    // Same order and brackets as claimPage: each coordinate pair from a show command is followed
    // by its text, so the two functions must change together.
    return crlf({"100 200", QByteArray("(").append(patient).append(")").constData(), "300 200",
                 QByteArray("(").append(payer).append(")").constData(), "100 400",
                 QByteArray("(").append(date).append(")").constData(), "500 400",
                 QByteArray("<").append(total).append(">").constData()});
}

CaptureHarness::CaptureHarness()
{
    settings.setRepFormat("KWZELT");
    settings.setStateRepFormat("KWZELT");
    settings.setSpoolFolder(folder.file("Spool") + "/| M |0| M |0|||");
    settings.setSpoolClaimQty("1");
    settings.setPatientName("200, 50, 150");
    settings.setPayerName("200,250,350");
    settings.setDateOfService("400,50,150");
    settings.setClaimTotal("400,450,550");
    settings.setStateSpoolFolder(settings.SpoolFolder());
    settings.setSpoolStateQty("1");
    settings.setStatePatientName("200,50,150");
    settings.setStateDateOfService("400,50,150");
    settings.setStateTotal("400,450,550");
    // The spool folder the settings name is made here, so a capture finds it even in a test that
    // writes no spool file.
    QDir().mkpath(folder.file("Spool"));
}

} // namespace send_test
