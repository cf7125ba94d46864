// A second start's hand-over: the files it names are opened in this window, one hand-over at a time and never
// while a dialog is open; what cannot be opened is told in one box.
#include "MainWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QWidget>

#include <memory>

#include "CollectingPrompter.h"
#include "EditView.h"
#include "GrepEngine.h"
#include "HandOverQueue.h"
#include "OutputLine.h"
#include "Prompter.h"
#include "ShownName.h"
#include "StartArgs.h"
#include "SystemPath.h"
#include "TabWidget.h"
#include "WindowActivation.h"

namespace {
// Lines of entries listed in one box at most, so that it stays within the screen; the rest are counted.
constexpr int ListedLines = 20;

QString listed(const QStringList &entries)
{
    QStringList shown;
    qsizetype lines = 0;
    for (const QString &entry : entries) {
        lines += entry.count(QLatin1Char('\n')) + 1;
        if (lines > ListedLines && !shown.isEmpty())
            break;
        shown << entry;
    }
    if (entries.size() > shown.size())
        shown << MainWindow::tr("... and %1 more").arg(entries.size() - shown.size());
    return shown.join(QLatin1Char('\n'));
}

// What a hand-over could not open, in one box; dropped: hand-overs that came while too many waited.
void tellNotices(const QList<CollectingPrompter::Notice> &notices, int dropped)
{
    if (notices.isEmpty() && dropped <= 0)
        return;
    // A path named again and again is told once; the count of dropped hand-overs is never cut off.
    QStringList texts;
    QSet<QString> seen;
    for (const CollectingPrompter::Notice &n : notices) {
        if (!seen.contains(n.text)) {
            seen.insert(n.text);
            texts << n.text;
        }
    }
    if (texts.size() > 1)
        texts = QStringList{listed(texts)};
    if (dropped > 0)
        texts << MainWindow::tr("%1 more hand-overs came while the window was busy and were dropped.").arg(dropped);
    const Prompter::Icon icon = notices.isEmpty() ? Prompter::Warning : notices.first().icon;
    Prompter::instance()->message(icon, QStringLiteral("TessolinEditor"), texts.join(QLatin1Char('\n')),
                                  Prompter::Ok, Prompter::Ok);
}
} // namespace

void MainWindow::refuseUnopenable(const QByteArray &path)
{
    // Shown as grep shows such a name. No new document is offered: its save would make another file, or none.
    Prompter::warning(OutputLine::unopenableText(GrepEngine::shownName(path), SystemPath::fault(path)));
}

void MainWindow::onRecieved(const QByteArray &message)
{
    if (!m_handOvers) {
        m_handOvers = new HandOverQueue(this, [this](const QStringList &items, int dropped,
                                                     const std::function<void()> &done) {
            applyHandOver(items, dropped, done);
        });
    }
    m_handOvers->add(message);
}

void MainWindow::applyHandOver(const QStringList &items, int dropped, const std::function<void()> &done)
{
    // The files of the command line first.
    if (isOpeningFiles()) {
        connect(
            m_openBatch, &OpenBatch::ended, this, [this, items, dropped, done] { applyHandOver(items, dropped, done); },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        return;
    }
    setWindowTop();

    // Files that do not exist yet: one question for all of them. Every name is looked at once, in sets.
    QSet<QString> openPaths;
    for (int i = 0; i < m_tabWidget->count(); ++i) {
        if (QWidget *w = viewAt(i); isEditView(w))
            openPaths.insert(static_cast<EditView *>(w)->fullPath());
    }
    QStringList missing;
    const auto missingSet = std::make_shared<QSet<QString>>();
    for (const QString &item : items) {
        if (item.isEmpty() || item.startsWith(QLatin1Char('-')) || StartArgs::isUnopenable(item)
            || missingSet->contains(item))
            continue;
        const QString path = QDir(item).absolutePath();
        if (!openPaths.contains(path) && !QFileInfo::exists(path)) {
            missing << item;
            missingSet->insert(item);
        }
    }
    bool create = false;
    if (!missing.isEmpty()) {
        QStringList shown;
        for (const QString &item : std::as_const(missing))
            shown << ShownName::of(item);
        const QString text = missing.size() == 1
                                 ? tr("'%1'\nis not exists.\nNew Document ?").arg(shown.first())
                                 : tr("These %1 files do not exist:\n%2\nNew Documents ?")
                                       .arg(missing.size())
                                       .arg(listed(shown));
        create = Prompter::warning(text, Prompter::Yes | Prompter::No) == Prompter::Yes;
    }

    // What cannot be opened (folders, devices, files that cannot be read) is gathered, slice by slice, and told
    // once at the end.
    const auto notices = std::make_shared<QList<CollectingPrompter::Notice>>();
    const auto collecting = std::make_shared<std::unique_ptr<CollectingPrompter>>();
    OpenBatch::Steps steps;
    steps.open = [this, missingSet, create](const QString &path) {
        if (!missingSet->contains(path))
            openFile(path, false);
        else if (create)
            openFile(path, true);
    };
    steps.refuse = [this](const QByteArray &path) { refuseUnopenable(path); };
    steps.sliceStarting = [notices, collecting] { *collecting = std::make_unique<CollectingPrompter>(*notices); };
    steps.sliceEnded = [collecting](int, int) { collecting->reset(); };
    steps.finished = [this, notices, dropped, done] {
        tellNotices(*notices, dropped);
        if (QWidget *w = currentView())
            w->setFocus();
        WindowActivation::activate(this);
        done();
    };
    openItems(items, std::move(steps));
}
