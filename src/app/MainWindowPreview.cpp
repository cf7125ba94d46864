// The HTML dock with its preview of HTML and Markdown documents, and the one-second refresh of both docks.
#include "MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

#include "Buffer.h"
#include "EditView.h"
#include "HTMLView.h"
#include "Markdown.h"
#include "OutlineBar.h"
#include "OutlineSource.h"
#include "TabWidget.h"

namespace {

bool isPreviewType(const QString &typeName)
{
    return typeName == QLatin1String("HTML") || typeName == QLatin1String("MARKDN");
}

// A refresh waits a second after the last one; one that held the window up for more than 100 ms waits ten times
// its cost, so that typing into a large text stays fluent; one that kept a worker busy longer than that waits as
// long again, so that the worker rests at least half the time.
bool refreshDue(const QElapsedTimer &last, qint64 costNs, qint64 asideNs = 0)
{
    if (!last.isValid())
        return true;
    const qint64 costMs = costNs / 1000000;
    return last.elapsed() > std::max(costMs > 100 ? 10 * costMs : 999, asideNs / 1000000);
}

} // namespace

QVBoxLayout *MainWindow::addDockBox(QDockWidget *&dock, const QString &title, const QString &objectName)
{
    dock = new QDockWidget(title, this);
    dock->setObjectName(objectName);
    dock->setAllowedAreas(Qt::AllDockWidgetAreas);
    auto *box = new QWidget(dock);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    dock->setWidget(box);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    // Esc anywhere in the dock gives the keyboard back to the view, as in the Output dock.
    new QShortcut(QKeySequence(Qt::Key_Escape), box, this, &MainWindow::setFocusCurView, Qt::WidgetWithChildrenShortcut);
    return layout;
}

bool MainWindow::isDockShown(const QDockWidget *dock)
{
    return dock->isVisible() && !dock->visibleRegion().isEmpty();
}

void MainWindow::setupHtmlDock()
{
    QVBoxLayout *layout = addDockBox(m_htmlDock, tr("HTML"), QStringLiteral("HTML"));
    QWidget *box = layout->parentWidget();
    auto *row = new QHBoxLayout;
    auto *copy = new QPushButton(tr("Copy HTML"), box);
    copy->setObjectName(QStringLiteral("copyHtmlButton"));
    copy->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_htmlViewTypeCombo = new QComboBox(box);
    m_htmlViewTypeCombo->setObjectName(QStringLiteral("htmlViewTypeCombo"));
    m_htmlViewTypeCombo->addItems({tr("Preview"), tr("HTML Output")});
    row->addWidget(copy);
    row->addWidget(m_htmlViewTypeCombo);
    row->addStretch();
    layout->addLayout(row);
    m_htmlView = new HTMLView(box);
    m_htmlView->setObjectName(QStringLiteral("htmlView"));
    layout->addWidget(m_htmlView);

    connect(m_htmlView, &HTMLView::focusIn, this, qOverload<>(&MainWindow::updateHTMLView));
    connect(m_htmlView, &HTMLView::showMessage, this, &MainWindow::showMessage);
    connect(copy, &QPushButton::clicked, this, &MainWindow::copyHTML);
    connect(m_htmlViewTypeCombo, &QComboBox::currentIndexChanged, this, &MainWindow::htmlViewTypeChanged);
    // A hidden dock is not filled; it catches up when it shows again.
    connect(m_htmlDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible)
            if (EditView *view = currentEditView())
                updateHTMLView(view);
    });
}

void MainWindow::onTimer()
{
    EditView *view = currentEditView();
    if (!view) {
        m_timer.stop();
        return;
    }
    const int count = view->editCounter();
    // Another text is shown at once; an edit of the shown one waits for the last refresh to be a second old.
    // Whether a dock is shown is asked last: it walks the window's widgets, and at rest nothing else is due.
    if (isPreviewType(view->typeName())
        && (!previewShowsTextOf(view)
            || (count != m_htmlView->m_changeCount && refreshDue(m_htmlView->m_lastFill, m_htmlCostNs)))
        && isDockShown(m_htmlDock))
        updateHTMLView(view);
    if ((view != m_outlineBar->m_view || outlineHeadingDiffers(view)
         || (count != m_outlineBar->m_changeCount && refreshDue(m_outlineBar->m_lastBuild, m_outlineSource->lastCostNs(),
                                                               m_outlineSource->lastParseNs())))
        && isDockShown(m_outlineDock))
        updateOutline();

    // Nothing left for a later tick (a refresh held back, a parse still running): the timer sleeps until the
    // text changes, another view becomes current or the current one is renamed. A hidden dock catches up when it
    // shows.
    const int now = view->editCounter();
    const bool previewBehind =
        isPreviewType(view->typeName()) && (!previewShowsTextOf(view) || now != m_htmlView->m_changeCount);
    const bool outlineBehind =
        view != m_outlineBar->m_view || outlineHeadingDiffers(view) || now != m_outlineBar->m_changeCount;
    if ((previewBehind && isDockShown(m_htmlDock)) || (outlineBehind && isDockShown(m_outlineDock)))
        return;
    m_timer.stop();
    if (m_refreshWatched)
        disconnect(m_refreshWatched, nullptr, &m_refreshWake, nullptr);
    if (Buffer *b = view->buffer()) {
        m_refreshWatched = b;
        connect(b, &Buffer::onInserted, &m_refreshWake, [this] { wakeRefresh(); });
        connect(b, &Buffer::onDeleted, &m_refreshWake, [this] { wakeRefresh(); });
        connect(b, &Buffer::onLinesReplaced, &m_refreshWake, [this] { wakeRefresh(); });
    }
}

void MainWindow::docksFollowCurrentView()
{
    if (!currentEditView()) {
        if (m_outlineBar->m_view || m_outlineBar->entryCount() > 0)
            refreshOutline(false);
        return;
    }
    wakeRefresh();
}

bool MainWindow::previewShowsTextOf(const EditView *view) const
{
    // Panes of one document show one text.
    const EditView *shown = m_htmlView->m_view;
    return shown && shown->buffer() == view->buffer();
}

void MainWindow::wakeRefresh()
{
    if (m_timer.isActive())
        return;
    // One wake is enough: the next sleep watches the text that is current then.
    if (m_refreshWatched)
        disconnect(m_refreshWatched, nullptr, &m_refreshWake, nullptr);
    m_refreshWatched = nullptr;
    m_timer.start(1000);
}

void MainWindow::updateHTMLView(EditView *view)
{
    if (!view)
        return;
    const QString type = view->typeName();
    if (!isPreviewType(type))
        return; // the preview keeps what it showed
    if (previewShowsTextOf(view) && view->editCounter() == m_htmlView->m_changeCount) {
        // The same text in another pane: nothing to fill, but Copy HTML now copies from this one.
        m_htmlView->m_view = view;
        return;
    }
    QElapsedTimer clock;
    clock.start();
    if (type == QLatin1String("HTML")) {
        m_htmlView->setHtmlOf(view->allText(), view);
    } else if (type == QLatin1String("MARKDN")) {
        const QString html = markdownToHtml(*view->buffer());
        if (m_htmlViewTypeCombo->currentIndex() == 1)
            m_htmlView->setPlainTextOf(html, view);
        else
            m_htmlView->setHtmlOf(html, view);
    } else {
        return; // the preview keeps what it showed
    }
    m_htmlView->m_changeCount = view->editCounter();
    m_htmlCostNs = clock.nsecsElapsed();
}

void MainWindow::updateHTMLView()
{
    if (EditView *view = currentEditView()) {
        updateHTMLView(view);
        return;
    }
    m_htmlView->setHtmlOf(QString(), nullptr);
    m_htmlView->m_changeCount = -1;
}

void MainWindow::htmlViewTypeChanged(int)
{
    EditView *view = currentEditView();
    if (!view)
        return;
    // Filled again at once, though the text did not change.
    m_htmlView->m_changeCount = -1;
    updateHTMLView(view);
}

void MainWindow::copyHTML()
{
    // What is copied is what the preview shows, and that is the current tab's text, also before the next tick.
    updateHTMLView(currentEditView());
    EditView *view = m_htmlView->m_view;
    if (!view || !view->buffer())
        return;
    const QString type = view->typeName();
    if (type == QLatin1String("HTML"))
        QApplication::clipboard()->setText(view->allText());
    else if (type == QLatin1String("MARKDN"))
        QApplication::clipboard()->setText(markdownToHtml(*view->buffer()));
}

void MainWindow::on_action_HTMLPreview_triggered()
{
    action("action_HTMLPreview")->setChecked(true);
    m_htmlDock->show();
    m_htmlDock->raise();
    raiseDockTab(m_htmlDock->windowTitle());
    // Its focusIn fills the preview.
    m_htmlView->setFocus();
}
