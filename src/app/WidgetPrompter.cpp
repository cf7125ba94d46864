#include "WidgetPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>

QWidget *WidgetPrompter::parentWidget()
{
    // Not the active window: right after another box closes there is none, and a box without a parent is a window
    // of its own that nothing gives the keyboard back from.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (qobject_cast<QMainWindow *>(w) && w->isVisible())
            return w;
    }
    return QApplication::activeWindow();
}

QString WidgetPrompter::takeSelectedFilter()
{
    QString f = m_selectedFilter;
    m_selectedFilter.clear();
    return f;
}

int WidgetPrompter::message(Icon icon, const QString &title, const QString &text, int buttons, int defaultButton)
{
    // Texts name files: one named like HTML would be laid out as HTML, pictures and all.
    return show(icon, title, text, Qt::PlainText, buttons, defaultButton);
}

int WidgetPrompter::htmlMessage(Icon icon, const QString &title, const QString &html, int buttons, int defaultButton)
{
    return show(icon, title, html, Qt::RichText, buttons, defaultButton);
}

int WidgetPrompter::show(Icon icon, const QString &title, const QString &text, Qt::TextFormat format, int buttons,
                         int defaultButton)
{
    QMessageBox::Icon boxIcon = QMessageBox::Information;
    switch (icon) {
    case Information: boxIcon = QMessageBox::Information; break;
    case Warning: boxIcon = QMessageBox::Warning; break;
    case Critical: boxIcon = QMessageBox::Critical; break;
    case Question: boxIcon = QMessageBox::Question; break;
    }
    QMessageBox box(boxIcon, title, text, QMessageBox::StandardButtons(buttons & ~Overwrite), parentWidget());
    box.setTextFormat(format);
    QPushButton *overwrite = nullptr;
    if (buttons & Overwrite)
        overwrite = box.addButton(QMessageBox::tr("&Overwrite"), QMessageBox::AcceptRole);
    if (defaultButton == Overwrite && overwrite)
        box.setDefaultButton(overwrite);
    else if (defaultButton != NoButton)
        box.setDefaultButton(static_cast<QMessageBox::StandardButton>(defaultButton));
    // Esc closes every box: one without Cancel or No takes its default answer.
    if (!(buttons & (Cancel | No | Abort | Close))) {
        const int answer = defaultAnswer(buttons & ~Overwrite, defaultButton);
        if (QAbstractButton *escape = box.button(static_cast<QMessageBox::StandardButton>(answer)))
            box.setEscapeButton(escape);
    }
    const int result = box.exec();
    if (overwrite && box.clickedButton() == overwrite)
        return Overwrite;
    // A box closed without one of its buttons counts as cancelled.
    return result > 0 && (result & buttons) ? result : int(Cancel);
}

QString WidgetPrompter::openFileName(const QString &caption, const QString &dir, const QString &filter)
{
    QString selected = takeSelectedFilter();
    return QFileDialog::getOpenFileName(parentWidget(), caption, dir, filter, selected.isEmpty() ? nullptr : &selected);
}

QStringList WidgetPrompter::openFileNames(const QString &caption, const QString &dir, const QString &filter)
{
    QString selected = takeSelectedFilter();
    return QFileDialog::getOpenFileNames(parentWidget(), caption, dir, filter,
                                         selected.isEmpty() ? nullptr : &selected);
}

QString WidgetPrompter::saveFileName(const QString &caption, const QString &dir, const QString &filter)
{
    QString selected = takeSelectedFilter();
    return QFileDialog::getSaveFileName(parentWidget(), caption, dir, filter, selected.isEmpty() ? nullptr : &selected);
}

QString WidgetPrompter::directoryName(const QString &caption, const QString &dir)
{
    return QFileDialog::getExistingDirectory(parentWidget(), caption, dir, QFileDialog::ShowDirsOnly);
}
