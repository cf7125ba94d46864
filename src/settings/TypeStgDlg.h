#pragma once

#include <QDialog>
#include <QHash>

#include <functional>
#include <memory>

class QLineEdit;
class QToolButton;
class TypeSettings;
class TypeStgView;

namespace Ui {
class TypeStgDlg;
}

// Edits the live TypeSettings record of the current view's type: every change but the three completion switches
// is written at once and shown in the view that opened the dialog; OK alone stores the completion switches.
// Colour themes are reset, loaded from and saved to ".stg" files here.
class TypeStgDlg : public QDialog
{
    Q_OBJECT

public:
    // How the colour and named-colour dialogs run: exec() unless a test drives them.
    using DialogRunner = std::function<int(QDialog &)>;

    // view may be null (then nothing is repainted); settings must outlive the dialog.
    TypeStgDlg(TypeStgView *view, TypeSettings *settings, QWidget *parent = nullptr);
    ~TypeStgDlg() override;

    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }
    // The tool button that shows a colour, null when the form has none for it.
    QToolButton *colorButton(int colorIndex) const { return m_colorButtons.value(colorIndex); }
    TypeSettings *typeSettings() const { return m_settings; }

public Q_SLOTS:
    void btnSelectColor();
    void selectColor();
    void namedColor();
    void onCheckToggled(bool on);
    void onReset();
    void onLoad();
    void onSave();
    void onFontNameChanged(const QString &name);
    void onFontSizeChanged(int size);
    void onTab2(bool on);
    void onTab4(bool on);
    void onTab8(bool on);
    void onCommentChanged();
    void onKeyword1Edited(const QString &text);
    void onKeyword2Edited(const QString &text);
    void refKW1Clicked();
    void refKW2Clicked();
    void accept() override;

private:
    // firstTime: connect the buttons and boxes; later set-ups only show the record's values again.
    void setupColorButtons(bool firstTime);
    void setupCheckBoxes(bool firstTime);
    void chooseColor(int index);
    void setColor(int index, const QColor &color);
    void setTabWidth(int width);
    void chooseKeyWordFile(QLineEdit *edit, int textIndex, const QString &caption);
    void repaint();
    int runDialog(QDialog &dialog);

    std::unique_ptr<Ui::TypeStgDlg> m_ui;
    TypeStgView *m_view;
    TypeSettings *m_settings;
    QHash<int, QToolButton *> m_colorButtons;
    DialogRunner m_runDialog;
};
