#pragma once
// A program folder and an extractor working folder in a temporary folder,
// with the front end's parts wired as the program wires them, except that
// time is a FakeClock and message boxes are answered by a FakePrompter.

#include "qdecp/claim_list_controller.h"
#include "qdecp/error_reporter.h"
#include "qdecp/front_end_state.h"
#include "qdecp/qdecp_settings.h"
#include "support/fake_clock.h"
#include "support/fake_prompter.h"
#include "support/temp_folder.h"

#include <QStringList>
#include <memory>

namespace qdecp_test {

struct FrontEnd {
    testing_support::TempFolder root;
    QString programFolder = root.path() + QStringLiteral("/prog");
    QString workFolder = root.path() + QStringLiteral("/work");
    platform::FakeClock clock;
    testing_support::FakePrompter prompter;
    qdecp::FrontEndState state{platform::ProgramFolder(programFolder)};
    qdecp::ErrorReporter reporter{state, prompter, clock};
    qdecp::QdecpSettings settings{state, reporter};
    QStringList logFailures;

    FrontEnd();

    // qdecp.ini naming the working folder (and Retrieve when given).
    void configure(const QString& workFolderSetting, const QString& retrieve = QString());
    // The extractor program in the working folder.
    void installExtractor();

    QByteArray work(const QString& name) const;
    bool workHas(const QString& name) const;
    void putWork(const QString& name, const QByteArray& bytes) const;
    QByteArray prog(const QString& name) const;
    bool progHas(const QString& name) const;
    void putProg(const QString& name, const QByteArray& bytes) const;
};

} // namespace qdecp_test
