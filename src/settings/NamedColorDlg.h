#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <vector>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

// Picks a colour by one of the 140 CSS/SVG colour names, the list narrowed to the names that start with the
// filter text (case-sensitive). The chosen name is read after the dialog was accepted.
class NamedColorDlg : public QDialog
{
    Q_OBJECT

public:
    struct NamedColor
    {
        uint32_t bgr; // 0x00BBGGRR, red in the lowest byte
        const char *name;
    };
    // The table in alphabetical order of the names.
    static const std::vector<NamedColor> &colorTable();
    static QColor toColor(uint32_t bgr);

    explicit NamedColorDlg(QWidget *parent = nullptr);

    QString chosenName() const { return m_chosenName; }
    QLineEdit *filterEdit() const { return m_filter; }
    QListWidget *listWidget() const { return m_list; }

public Q_SLOTS:
    void accept() override;
    void setupColorList();
    void itemDoubleClicked(QListWidgetItem *item);

private:
    QLineEdit *m_filter;
    QListWidget *m_list;
    QString m_chosenName;
};
