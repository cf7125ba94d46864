// A second start's hand-over: the files it names are opened in this window, one hand-over at a time and never
// while a dialog is open; what cannot be opened is told in one box.
#include "MainWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QWidget>

#include "CollectingPrompter.h"
#include "GrepEngine.h"
#include "HandOverQueue.h"
#include "OutputLine.h"
#include "Prompter.h"
#include "ShownName.h"
#include "StartArgs.h"

namespace {
// Paths listed in one box at most; the rest are counted.
constexpr int ListedPaths = 20;

QString listed(const QStringList &lines)
{
    QStringList shown = lines.mid(0, ListedPaths);
    if (lines.size() > ListedPaths)
        shown << MainWindow::tr("... and %1 more").arg(lines.size() - ListedPaths);
    return shown.join(QLatin1Char('\n'));
}
} // namespace

void MainWindow::refuseUnopenable(const QByteArray &path)
{
    // Shown as grep shows such a name. No new document is offered: its save would make another file.
    Prompter::warning(OutputLine::unopenableText(GrepEngine::shownName(path)));
}

void MainWindow::onRecieved(const QString &message)
{
    if (!m_handOvers) {
        m_handOvers = new HandOverQueue(this, [this](const QStringList &items, int dropped) {
            applyHandOver(items, dropped);
        });
    }
    m_handOvers->add(message);
}

void MainWindow::applyHandOver(const QStringList &items, int dropped)
{
    setWindowTop();

    // Files that do not exist yet: one question for all of them.
    QStringList missing;
    for (const QString &item : items) {
        if (item.isEmpty() || item.startsWith(QLatin1Char('-')) || StartArgs::isUnopenable(item)
            || missing.contains(item))
            continue;
        const QString path = QDir(item).absolutePath();
        if (indexOfFile(path) < 0 && !QFileInfo::exists(path))
            missing << item;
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

    // What cannot be opened (folders, devices, files that cannot be read) is gathered and told once.
    QList<CollectingPrompter::Notice> notices;
    {
        CollectingPrompter collect(notices);
        StartArgs::apply(
            items, m_pendingLine,
            [&](const QString &path) {
                if (!missing.contains(path))
                    openFile(path, false);
                else if (create)
                    openFile(path, true);
            },
            [this](const QByteArray &path) { refuseUnopenable(path); });
    }
    if (!notices.isEmpty() || dropped > 0) {
        // A path named again and again is told once; the count of dropped hand-overs is never cut off.
        QStringList texts;
        QSet<QString> seen;
        for (const CollectingPrompter::Notice &n : std::as_const(notices)) {
            if (!seen.contains(n.text)) {
                seen.insert(n.text);
                texts << n.text;
            }
        }
        if (texts.size() > 1)
            texts = QStringList{listed(texts)};
        if (dropped > 0)
            texts << tr("%1 more hand-overs came while the window was busy and were dropped.").arg(dropped);
        const Prompter::Icon icon = notices.isEmpty() ? Prompter::Warning : notices.first().icon;
        Prompter::instance()->message(icon, QStringLiteral("TessolinEditor"), texts.join(QLatin1Char('\n')),
                                      Prompter::Ok, Prompter::Ok);
    }

    if (QWidget *w = currentView())
        w->setFocus();
    activateWindow();
}
