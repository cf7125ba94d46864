// The Outline dock: the tree built from the outline parsers' items, its filter, and when it is rebuilt.
#include "MainWindow.h"

#include <QAction>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "EditView.h"
#include "OutlineBar.h"
#include "OutlineSource.h"
#include "ShownName.h"

void MainWindow::setupOutlineDock()
{
    QVBoxLayout *layout = addDockBox(m_outlineDock, tr("Outline"), QStringLiteral("Outline"));
    QWidget *box = layout->parentWidget();
    auto *row = new QHBoxLayout;
    m_outlineFilter = new QLineEdit(box);
    m_outlineFilter->setObjectName(QStringLiteral("outlineFilter"));
    m_outlineFilter->setPlaceholderText(tr("filter text"));
    auto *clear = new QPushButton(QIcon(QStringLiteral(":/MainWindow/Resources/clear.png")), QString(), box);
    clear->setObjectName(QStringLiteral("clearOutlineFilter"));
    row->addWidget(m_outlineFilter);
    row->addWidget(clear);
    layout->addLayout(row);
    m_outlineBar = new OutlineBar(box);
    m_outlineBar->setObjectName(QStringLiteral("outlineBar"));
    layout->addWidget(m_outlineBar);

    m_outlineSource = new OutlineSource(this);
    connect(m_outlineSource, &OutlineSource::parsed, this, &MainWindow::onOutlineParsed);
    connect(m_outlineFilter, &QLineEdit::textEdited, this, &MainWindow::outlineFileterChanged);
    connect(clear, &QPushButton::clicked, this, &MainWindow::clearOutlineFilter);
    connect(m_outlineBar, &OutlineBar::focusIn, this, &MainWindow::updateOutline);
    connect(m_outlineBar, &OutlineBar::jump, this, qOverload<int>(&MainWindow::jumpToLine));
    connect(m_outlineBar, &OutlineBar::tabPressed, this, &MainWindow::tabPressedAtOutline);
    // A hidden dock is not refreshed; it catches up when it shows again.
    connect(m_outlineDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        EditView *view = currentEditView();
        if (visible && view
            && (view != m_outlineBar->m_view || outlineHeadingDiffers(view)
                || view->editCounter() != m_outlineBar->m_changeCount))
            updateOutline();
    });
}

bool MainWindow::outlineHeadingDiffers(const EditView *view) const
{
    const QStringList &key = m_outlineBar->m_key;
    return key.value(0) != view->title() || key.value(1) != view->typeName();
}

void MainWindow::docksFollowName()
{
    if (m_sortingTabs)
        return;
    EditView *view = currentEditView();
    if (view && outlineHeadingDiffers(view) && isDockShown(m_outlineDock))
        updateOutline();
    // The preview follows a text that a new type made one to preview on the next tick.
    wakeRefresh();
}

void MainWindow::updateOutline()
{
    refreshOutline(true);
}

void MainWindow::onOutlineParsed()
{
    if (isDockShown(m_outlineDock))
        refreshOutline(false);
}

void MainWindow::refreshOutline(bool mayParse)
{
    OutlineBar *bar = m_outlineBar;
    EditView *view = currentEditView();
    if (!view) {
        bar->clearOutline();
        bar->m_key.clear();
        bar->m_view = nullptr;
        bar->m_changeCount = -1;
        bar->m_lastBuild.start();
        return;
    }
    bar->m_view = view;
    const QString filter = m_outlineFilter->text();
    int count = -1;
    // Entries of an older text, or of another filter, stay until the new ones are made; the count left behind
    // makes the next tick ask again.
    const OutlineSource::Layout layout = m_outlineSource->layout(view, filter, count, mayParse);
    bar->setOutline(ShownName::of(view->title()), layout);
    bar->m_key = QStringList{view->title(), view->typeName(), filter};
    bar->m_changeCount = count;
    bar->m_lastBuild.start();
}

void MainWindow::outlineFileterChanged(const QString &)
{
    updateOutline();
}

void MainWindow::clearOutlineFilter()
{
    m_outlineFilter->clear();
    updateOutline();
}

void MainWindow::tabPressedAtOutline()
{
    m_outlineFilter->setFocus();
}

void MainWindow::on_action_Outline_triggered()
{
    action("action_Outline")->setChecked(true);
    m_outlineDock->show();
    m_outlineDock->raise();
    raiseDockTab(m_outlineDock->windowTitle());
    // Its focusIn rebuilds the tree.
    m_outlineBar->setFocus();
}
