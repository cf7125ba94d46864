#pragma once

#include <QDialog>

#include <memory>

class GlobalSettings;

namespace Ui {
class GlobalStgDlg;
}

// Edits part of the GlobalSettings record: new documents' encoding, mark and type, the document map, the
// background pictures, the zen-coding user file, the HTML document root and the output pane. The record changes
// only on OK; storing it is the caller's business.
class GlobalStgDlg : public QDialog
{
    Q_OBJECT

public:
    // settings must outlive the dialog.
    explicit GlobalStgDlg(GlobalSettings *settings, QWidget *parent = nullptr);
    ~GlobalStgDlg() override;

public Q_SLOTS:
    void accept() override;
    void refPict1FilePath();
    void refPict2FilePath();
    void ZenCodingFilePath();
    void htdocsRootPath();

private:
    std::unique_ptr<Ui::GlobalStgDlg> m_ui;
    GlobalSettings *m_settings;
    // The font box shows the stored family, or the user has picked one: only then does OK store its text.
    bool m_fontChosen = false;
};
