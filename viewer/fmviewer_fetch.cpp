// The viewer's http fetch: every XML file read over http, the game as well as
// the season and career files, comes through FetchUrl into the run's body file
// ("7.body.htm") and, on success, into its local name, which the loaders then
// read like any file.
#include "viewer/fmviewer.h"

#include "game/runpaths.h"
#include "game/textfile.h"
#include "platform/application.h"
#include "platform/fileio.h"
#include "platform/httpfetch.h"
#include "ui_fmviewer.h"

#include <QApplication>
#include <QFile>
#include <QLabel>

#include <stdexcept>

namespace {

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
    fetchCopyFailure.clear();

    const httpfetch::Result result = httpfetch::Get(url, QFile::decodeName(FetchedFileName(FetchedFile::Body).c_str()),
                                                    httpfetch::kDefaultTimeoutMs, InputFileMaxBytes);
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
    // The target is replaced whole through a file beside it, so a full disk
    // leaves the old file, never a part of the new one; and no messages are
    // processed while copying, so no tick reads it half written. Only a copy
    // that took place counts as success: both teams share one target, and
    // an old one left in place would be loaded as the other team's file.
    std::string body;
    int error = ReadRegularFile(FetchedFileName(FetchedFile::Body), body, InputFileMaxBytes);
    if (error == 0) error = ReplaceFileContents(QFile::encodeName(fetchTarget).toStdString(), body);
    fetchOk = error == 0;
    if (!fetchOk) fetchCopyFailure = " (" + QString::fromLocal8Bit(FileErrorText(error)) + ")";
}

void TformViewer::httpXmlFailure()
{
    // The status line still shows the URL at this point.
    if (fetchReportFailure) ShowMessage("Could not load: " + ui->lblInfo->text());
}
