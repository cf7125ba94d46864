#include "WidgetPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

QWidget *WidgetPrompter::parentWidget()
{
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
    QMessageBox::Icon boxIcon = QMessageBox::Information;
    switch (icon) {
    case Information: boxIcon = QMessageBox::Information; break;
    case Warning: boxIcon = QMessageBox::Warning; break;
    case Critical: boxIcon = QMessageBox::Critical; break;
    case Question: boxIcon = QMessageBox::Question; break;
    }
    QMessageBox box(boxIcon, title, text, QMessageBox::StandardButtons(buttons & ~Overwrite), parentWidget());
    // Texts name files: one named like HTML would be laid out as HTML, pictures and all.
    box.setTextFormat(Qt::PlainText);
    QPushButton *overwrite = nullptr;
    if (buttons & Overwrite)
        overwrite = box.addButton(QMessageBox::tr("&Overwrite"), QMessageBox::AcceptRole);
    if (defaultButton == Overwrite && overwrite)
        box.setDefaultButton(overwrite);
    else if (defaultButton != NoButton)
        box.setDefaultButton(static_cast<QMessageBox::StandardButton>(defaultButton));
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
