#include "WidgetPrompter.h"

#include "ShownName.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {
// The toolkit's dialog reads double quotes in the typed name as a list of names ("a" "b"), and drops what stands
// outside them: a name typed with quotes in it would save or open another file. Here the typed name is the name, as
// it stands; only to open, a text made of quoted names alone (as the dialog writes a choice of several files) is
// read as that list.
class FileDialog : public QFileDialog
{
public:
    FileDialog(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
               QString *selectedFilter, AcceptMode accept, FileMode mode)
        : QFileDialog(parent, caption, dir, filter)
    {
        setAcceptMode(accept);
        setFileMode(mode);
        if (selectedFilter && !selectedFilter->isEmpty())
            selectNameFilter(*selectedFilter);
    }

    // What was chosen; empty when cancelled.
    QStringList run()
    {
        if (exec() != QDialog::Accepted)
            return {};
        return m_typed.isEmpty() ? selectedFiles() : m_typed;
    }

protected:
    void accept() override
    {
        // A native dialog has no such box, and takes its names as they are.
        auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        const QString text = edit && edit->isVisible() ? edit->text() : QString();
        if (!text.contains(u'"')) {
            QFileDialog::accept();
            return;
        }
        const QString path = directory().absoluteFilePath(text);
        const QFileInfo info(path);
        if (acceptMode() == AcceptSave) {
            if (info.isDir()) {
                setDirectory(path);
                edit->clear();
                return;
            }
            if (info.exists() && !testOption(DontConfirmOverwrite)
                && QMessageBox::warning(this, windowTitle(),
                                        tr("%1 already exists.\nDo you want to replace it?")
                                            .arg(ShownName::of(info.fileName())),
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                       != QMessageBox::Yes)
                return;
            take({path});
            return;
        }
        if (info.isFile()) {
            take({path});
            return;
        }
        QStringList names;
        const QStringList parts = text.split(u'"');
        bool list = parts.size() % 2 == 1;
        for (qsizetype i = 0; list && i < parts.size(); ++i) {
            if (i % 2 == 0)
                list = parts[i].trimmed().isEmpty();
            else
                names << directory().absoluteFilePath(parts[i]);
        }
        if (!list || names.isEmpty() || (fileMode() != ExistingFiles && names.size() > 1)) {
            refuse(text);
            return;
        }
        for (const QString &name : std::as_const(names)) {
            if (!QFileInfo(name).isFile()) {
                refuse(QFileInfo(name).fileName());
                return;
            }
        }
        take(names);
    }

private:
    void take(const QStringList &paths)
    {
        m_typed = paths;
        QDialog::accept();
    }
    void refuse(const QString &name)
    {
        QMessageBox::warning(this, windowTitle(),
                             tr("%1\nFile not found.\nPlease verify the correct file name was given.")
                                 .arg(ShownName::of(name)));
    }

    QStringList m_typed;
};

// A box's text as it fits on the screen. Names from outside can be a megabyte long or come by the thousand: laid
// out whole, the box would take seconds and be wider and higher than the screen. Of more lines than the screen
// takes, the first and the last two are kept with a count between; a line is cut in the middle to a length that
// wraps to a few lines; and a run without blanks (a name) wider than the box is elided in the middle. The box wraps
// the rest at blanks itself.
QString fitted(const QString &text, const QFontMetrics &metrics, const QRect &screen)
{
    const int width = std::clamp(screen.width() / 2, 200, 800);
    // Room for the title, the buttons and the frame.
    const qsizetype lines = std::max<qsizetype>((screen.height() - 160) / std::max(metrics.lineSpacing(), 1), 8);
    // Counted, not measured: measuring a megabyte takes as long as laying it out.
    const qsizetype keep = width / 4;
    QStringList shown = text.split(QLatin1Char('\n'));
    if (shown.size() > lines) {
        const qsizetype tail = 2;
        const qsizetype head = lines - tail - 1;
        const QString more =
            QCoreApplication::translate("WidgetPrompter", "... and %1 more lines").arg(shown.size() - head - tail);
        shown = shown.mid(0, head) + QStringList{more} + shown.mid(shown.size() - tail);
    }
    for (QString &line : shown) {
        if (line.size() > 2 * keep) {
            qsizetype front = keep;
            qsizetype back = line.size() - keep;
            // Never between the halves of a surrogate pair.
            if (line.at(front - 1).isHighSurrogate())
                --front;
            if (line.at(back).isLowSurrogate())
                ++back;
            line = line.left(front) + QChar(0x2026) + line.mid(back);
        }
        if (metrics.horizontalAdvance(line) <= width)
            continue;
        QStringList words = line.split(QLatin1Char(' '));
        for (QString &word : words) {
            if (metrics.horizontalAdvance(word) > width)
                word = metrics.elidedText(word, Qt::ElideMiddle, width);
        }
        line = words.join(QLatin1Char(' '));
    }
    return shown.join(QLatin1Char('\n'));
}
} // namespace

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
    // Texts name files: one named like HTML would be laid out as HTML, pictures and all. And fitted to the
    // screen the box comes up on (the program's own HTML of htmlMessage needs no fitting).
    const QWidget *parent = parentWidget();
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QString shown =
        screen ? fitted(text, QFontMetrics(QApplication::font("QMessageBox")), screen->availableGeometry()) : text;
    return show(icon, title, shown, Qt::PlainText, buttons, defaultButton);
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
    QMessageBox box(boxIcon, title, text, QMessageBox::StandardButtons(buttons & ~OwnButtons), parentWidget());
    box.setTextFormat(format);
    // The program's own buttons, in this order after the toolkit's.
    const std::pair<Button, QString> own[] = {{Overwrite, QMessageBox::tr("&Overwrite")},
                                              {Delete, QMessageBox::tr("&Delete...")},
                                              {Keep, QMessageBox::tr("&Keep")}};
    QHash<QAbstractButton *, int> ownButtons;
    for (const auto &[value, label] : own) {
        if (!(buttons & value))
            continue;
        QPushButton *b = box.addButton(label, value == Keep ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
        ownButtons.insert(b, value);
        if (defaultButton == value)
            box.setDefaultButton(b);
        if (value == Keep)
            box.setEscapeButton(b);
    }
    if (defaultButton != NoButton && !(defaultButton & OwnButtons))
        box.setDefaultButton(static_cast<QMessageBox::StandardButton>(defaultButton));
    // Esc closes every box: one without Cancel, No or Keep takes its default answer.
    if (!(buttons & (Cancel | No | Abort | Close | Keep))) {
        const int answer = defaultAnswer(buttons & ~OwnButtons, defaultButton);
        if (QAbstractButton *escape = box.button(static_cast<QMessageBox::StandardButton>(answer)))
            box.setEscapeButton(escape);
    }
    const int result = box.exec();
    if (ownButtons.contains(box.clickedButton()))
        return ownButtons.value(box.clickedButton());
    // A box closed without one of its buttons counts as cancelled.
    return result > 0 && (result & buttons) ? result : int(Cancel);
}

QString WidgetPrompter::openFileName(const QString &caption, const QString &dir, const QString &filter)
{
    QString selected = takeSelectedFilter();
    FileDialog dialog(parentWidget(), caption, dir, filter, &selected, QFileDialog::AcceptOpen,
                      QFileDialog::ExistingFile);
    return dialog.run().value(0);
}

QStringList WidgetPrompter::openFileNames(const QString &caption, const QString &dir, const QString &filter)
{
    QString selected = takeSelectedFilter();
    FileDialog dialog(parentWidget(), caption, dir, filter, &selected, QFileDialog::AcceptOpen,
                      QFileDialog::ExistingFiles);
    return dialog.run();
}

QString WidgetPrompter::saveFileName(const QString &caption, const QString &dir, const QString &filter)
{
    QString selected = takeSelectedFilter();
    FileDialog dialog(parentWidget(), caption, dir, filter, &selected, QFileDialog::AcceptSave, QFileDialog::AnyFile);
    return dialog.run().value(0);
}

QString WidgetPrompter::directoryName(const QString &caption, const QString &dir)
{
    return QFileDialog::getExistingDirectory(parentWidget(), caption, dir, QFileDialog::ShowDirsOnly);
}
