/*
 * Lets the user pick a colour by name. The list shows each table entry whose name starts with the
 * filter text, each with a swatch, and the first entry shown is made current. OK takes the current
 * entry and a double-click takes the clicked one; either sets m_chosenName and closes the dialog
 * as accepted. The list is rebuilt from the table on every change of the filter text, so its items
 * hold nothing but a name and an icon.
 */
#include "NamedColorDlg.h"

#include <QColor>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

// Built once on the first call and kept from then on. Each entry pairs a value, in the byte order
// that toColor reads, with a lower-case name.
const std::vector<NamedColorDlg::NamedColor> &NamedColorDlg::colorTable()
{
    // The SVG colour keywords without their alternative spellings, so greys are "gray" except "lightgrey".
    static const std::vector<NamedColor> table = {
        {0x00fff8f0, "aliceblue"}, {0x00d7ebfa, "antiquewhite"}, {0x00ffff00, "aqua"}, {0x00d4ff7f, "aquamarine"},
        {0x00fffff0, "azure"}, {0x00dcf5f5, "beige"}, {0x00c4e4ff, "bisque"}, {0x00000000, "black"},
        {0x00cdebff, "blanchedalmond"}, {0x00ff0000, "blue"}, {0x00e22b8a, "blueviolet"}, {0x002a2aa5, "brown"},
        {0x0087b8de, "burlywood"}, {0x00a09e5f, "cadetblue"}, {0x0000ff7f, "chartreuse"}, {0x001e69d2, "chocolate"},
        {0x00507fff, "coral"}, {0x00ed9564, "cornflowerblue"}, {0x00dcf8ff, "cornsilk"}, {0x003c14dc, "crimson"},
        {0x00ffff00, "cyan"}, {0x008b0000, "darkblue"}, {0x008b8b00, "darkcyan"}, {0x000b86b8, "darkgoldenrod"},
        {0x00a9a9a9, "darkgray"}, {0x00006400, "darkgreen"}, {0x006bb7bd, "darkkhaki"}, {0x008b008b, "darkmagenta"},
        {0x002f6b55, "darkolivegreen"}, {0x00008cff, "darkorange"}, {0x00cc3299, "darkorchid"}, {0x0000008b, "darkred"},
        {0x007a96e9, "darksalmon"}, {0x008fbc8f, "darkseagreen"}, {0x008b3d48, "darkslateblue"},
        {0x004f4f2f, "darkslategray"}, {0x00d1ce00, "darkturquoise"}, {0x00d30094, "darkviolet"},
        {0x009314ff, "deeppink"}, {0x00ffbf00, "deepskyblue"}, {0x00696969, "dimgray"}, {0x00ff901e, "dodgerblue"},
        {0x002222b2, "firebrick"}, {0x00f0faff, "floralwhite"}, {0x00228b22, "forestgreen"}, {0x00ff00ff, "fuchsia"},
        {0x00dcdcdc, "gainsboro"}, {0x00fff8f8, "ghostwhite"}, {0x0000d7ff, "gold"}, {0x0020a5da, "goldenrod"},
        {0x00808080, "gray"}, {0x00008000, "green"}, {0x002fffad, "greenyellow"}, {0x00f0fff0, "honeydew"},
        {0x00b469ff, "hotpink"}, {0x005c5ccd, "indianred"}, {0x0082004b, "indigo"}, {0x00f0ffff, "ivory"},
        {0x008ce6f0, "khaki"}, {0x00fae6e6, "lavender"}, {0x00f5f0ff, "lavenderblush"}, {0x0000fc7c, "lawngreen"},
        {0x00cdfaff, "lemonchiffon"}, {0x00e6d8ad, "lightblue"}, {0x008080f0, "lightcoral"}, {0x00ffffe0, "lightcyan"},
        {0x00d2fafa, "lightgoldenrodyellow"}, {0x0090ee90, "lightgreen"}, {0x00d3d3d3, "lightgrey"},
        {0x00c1b6ff, "lightpink"}, {0x007aa0ff, "lightsalmon"}, {0x00aab220, "lightseagreen"},
        {0x00face87, "lightskyblue"}, {0x00998877, "lightslategray"}, {0x00dec4b0, "lightsteelblue"},
        {0x00e0ffff, "lightyellow"}, {0x0000ff00, "lime"}, {0x0032cd32, "limegreen"}, {0x00e6f0fa, "linen"},
        {0x00ff00ff, "magenta"}, {0x00000080, "maroon"}, {0x00aacd66, "mediumaquamarine"}, {0x00cd0000, "mediumblue"},
        {0x00d355ba, "mediumorchid"}, {0x00db7093, "mediumpurple"}, {0x0071b33c, "mediumseagreen"},
        {0x00ee687b, "mediumslateblue"}, {0x009afa00, "mediumspringgreen"}, {0x00ccd148, "mediumturquoise"},
        {0x008515c7, "mediumvioletred"}, {0x00701919, "midnightblue"}, {0x00fafff5, "mintcream"},
        {0x00e1e4ff, "mistyrose"}, {0x00b5e4ff, "moccasin"}, {0x00addeff, "navajowhite"}, {0x00800000, "navy"},
        {0x00e6f5fd, "oldlace"}, {0x00008080, "olive"}, {0x00238e6b, "olivedrab"}, {0x0000a5ff, "orange"},
        {0x000045ff, "orangered"}, {0x00d670da, "orchid"}, {0x00aae8ee, "palegoldenrod"}, {0x0098fb98, "palegreen"},
        {0x00eeeeaf, "paleturquoise"}, {0x009370db, "palevioletred"}, {0x00d5efff, "papayawhip"},
        {0x00b9daff, "peachpuff"}, {0x003f85cd, "peru"}, {0x00cbc0ff, "pink"}, {0x00dda0dd, "plum"},
        {0x00e6e0b0, "powderblue"}, {0x00800080, "purple"}, {0x000000ff, "red"}, {0x008f8fbc, "rosybrown"},
        {0x00e16941, "royalblue"}, {0x0013458b, "saddlebrown"}, {0x007280fa, "salmon"}, {0x0060a4f4, "sandybrown"},
        {0x00578b2e, "seagreen"}, {0x00eef5ff, "seashell"}, {0x002d52a0, "sienna"}, {0x00c0c0c0, "silver"},
        {0x00ebce87, "skyblue"}, {0x00cd5a6a, "slateblue"}, {0x00908070, "slategray"}, {0x00fafaff, "snow"},
        {0x007fff00, "springgreen"}, {0x00b48246, "steelblue"}, {0x008cb4d2, "tan"}, {0x00808000, "teal"},
        {0x00d8bfd8, "thistle"}, {0x004763ff, "tomato"}, {0x00d0e040, "turquoise"}, {0x00ee82ee, "violet"},
        {0x00b3def5, "wheat"}, {0x00ffffff, "white"}, {0x00f5f5f5, "whitesmoke"}, {0x0000ffff, "yellow"},
        {0x0032cd9a, "yellowgreen"},
    };
    return table;
}

QColor NamedColorDlg::toColor(uint32_t bgr)
{
    // Red is the lowest byte, green the next and blue the third; the top byte is ignored. For
    // example, 0x00332211 gives red 0x11, green 0x22 and blue 0x33.
    return QColor(int(bgr & 0xff), int((bgr >> 8) & 0xff), int((bgr >> 16) & 0xff));
}

NamedColorDlg::NamedColorDlg(QWidget *parent)
    : QDialog(parent)
    , m_filter(new QLineEdit(this))
    , m_list(new QListWidget(this))
{
    // Fixed object names let the widgets be found with findChild under those names.
    m_filter->setObjectName(QStringLiteral("filter"));
    m_list->setObjectName(QStringLiteral("listWidget"));
    auto *ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("pushButton"));
    // As the default button, OK is pressed by Return in the filter field, which accepts the
    // current entry.
    ok->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_filter);
    layout->addWidget(m_list);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &NamedColorDlg::accept);
    // setupColorList takes no argument and reads the filter text from the field itself.
    connect(m_filter, &QLineEdit::textChanged, this, &NamedColorDlg::setupColorList);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &NamedColorDlg::itemDoubleClicked);
    // The first fill runs with an empty filter, which every name starts with, so all entries show.
    setupColorList();
}

void NamedColorDlg::setupColorList()
{
    // clear deletes the old items, so any item pointer taken before a filter change is no longer
    // valid.
    m_list->clear();
    const QString filter = m_filter->text();
    for (const NamedColor &row : colorTable()) {
        const QString name = QString::fromLatin1(row.name);
        // The match is a case-sensitive prefix: "dark" keeps darkblue, darkcyan and the rest,
        // while "Dark" keeps nothing, since every name in the table is lower case.
        if (!name.startsWith(filter))
            continue;
        QPixmap swatch(20, 20);
        swatch.fill(toColor(row.bgr));
        auto *item = new QListWidgetItem(QIcon(swatch), name, m_list);
        // The first item kept becomes current, so OK right after typing takes the first match in
        // table order without a click. When nothing matches, no item is current.
        if (m_list->count() == 1)
            m_list->setCurrentItem(item);
    }
}

void NamedColorDlg::itemDoubleClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    m_chosenName = item->text();
    // The base accept is called here, so the name kept is the clicked item's and is not read again
    // from the current item.
    QDialog::accept();
}

void NamedColorDlg::accept()
{
    QListWidgetItem *item = m_list->currentItem();
    // With no current item, as when no name matches the filter, OK leaves the dialog open.
    if (!item)
        return;
    m_chosenName = item->text();
    QDialog::accept();
}
