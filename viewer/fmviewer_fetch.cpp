// The viewer's http fetch: every XML file read over http, the game as well as
// the season and career files, comes through FetchUrl into "body.htm" and,
// on success, into its local name, which the loaders then read like any file.
#include "viewer/fmviewer.h"

#include "game/textfile.h"
#include "platform/application.h"
#include "platform/httpfetch.h"
#include "ui_fmviewer.h"

#include <QApplication>
#include <QLabel>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace {

const char kBodyFile[] = "body.htm";

void ShowFetchStatus(TformViewer* viewer, const QString& text)
{
    viewer->ui->lblInfo->setText(text);
    if (viewer->echoStatus) viewer->echoStatus(text);
}

// The flag and the cursor are given back however the fetch ends.
class BusyFetch {
public:
    explicit BusyFetch(bool& busy) : busy_(busy)
    {
        busy_ = true;
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }
    ~BusyFetch()
    {
        busy_ = false;
        QApplication::restoreOverrideCursor();
    }
    BusyFetch(const BusyFetch&) = delete;
    BusyFetch& operator=(const BusyFetch&) = delete;

private:
    bool& busy_;
};

}  // namespace

bool TformViewer::FetchUrl(const QString& url, const QString& localName, bool reportFailure)
{
    if (fetchBusy) return false;
    BusyFetch busy(fetchBusy);

    ShowFetchStatus(this, url);
    QApplication::processEvents();
    // Set after the busy test: a refused nested request must not change
    // where the running fetch copies to or whether it reports a failure.
    fetchTarget = localName;
    fetchReportFailure = reportFailure;
    fetchOk = false;

    const httpfetch::Result result =
        httpfetch::Get(url, kBodyFile, httpfetch::kDefaultTimeoutMs, InputFileMaxBytes);
    if (!result.transportOk()) throw std::runtime_error(result.error.toUtf8().toStdString());
    if (result.status < 299)
        httpXmlSuccess();
    else
        httpXmlFailure();

    // Taken now: a fetch the events below start must not change it.
    const bool copied = fetchOk;
    ShowFetchStatus(this, localName);
    QApplication::processEvents();
    return copied;
}

void TformViewer::httpXmlSuccess()
{
    // No messages are processed while copying, so no tick reads the target
    // half written. Only a copy that took place counts as success: both
    // teams share one target, and an old one left in place would be loaded
    // as the other team's file.
    std::error_code ec;
    std::filesystem::copy_file(kBodyFile, fetchTarget.toStdString(),
                               std::filesystem::copy_options::overwrite_existing, ec);
    fetchOk = !ec;
}

void TformViewer::httpXmlFailure()
{
    // The status line still shows the URL at this point.
    if (fetchReportFailure) ShowMessage("Could not load: " + ui->lblInfo->text());
}
