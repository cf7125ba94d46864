#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTreeWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "OutlineItem.h"

class EditView;

// The outline pane: a tree of the current view's structure. Enter or a double click on an entry asks for a jump
// to its line; Tab asks for the filter. The refresh remembers here what the tree was built from.
class OutlineBar : public QTreeWidget
{
    Q_OBJECT

public:
    // Item data role of the entry's line, counted from 1 (0: the title node, which does not jump).
    static constexpr int LineRole = Qt::UserRole + 2;

    // One entry of the tree: its parent (an index into the same list, -1 for the title), text, line and icon.
    // The text is the part of source from `from` (all of it when length is negative), so that entries share
    // the outline's names instead of copying them.
    enum Icon : uint8_t { NoIcon, ClassIcon, FunctionIcon };
    struct Node
    {
        int parent = -1;
        QString source;
        uint32_t line = 0;
        Icon icon = NoIcon;
        qsizetype from = 0;
        qsizetype length = -1;

        QStringView text() const { return length < 0 ? QStringView(source) : QStringView(source).sliced(from, length); }
    };

    explicit OutlineBar(QWidget *parent = nullptr);

    // Emits jump(line - 1) for the current entry when it has a line.
    void jumpToCurrent();

    // Shows the nodes, node 0 being the title and parents coming before their children. Entries read their text,
    // line and icon from the list, so moved lines cost nothing, and only the run of entries that changed is
    // taken out and put in again; a tree that changed throughout is built anew, all expanded. The nodes shown
    // before come back in nodes, so that their memory serves the next layout.
    void setNodes(std::vector<Node> &nodes);
    // A new line for a node, shown without touching the tree.
    void setNodeLine(size_t node, uint32_t line);
    void clearNodes();

    QPointer<EditView> m_view;
    int m_changeCount = -1;
    // Started at each rebuild; invalid before the first.
    QElapsedTimer m_lastBuild;
    // What the refresh laid the tree out from: the items, the node of each (-1 when filtered out), and the
    // title, type and filter; and the memory for the next layout.
    std::shared_ptr<const OutlineItems> m_items;
    std::vector<int> m_itemNodes;
    QStringList m_key;
    std::vector<Node> m_layout;

signals:
    void focusIn();
    // A document line counted from 0.
    void jump(int line);
    void tabPressed();

protected:
    bool event(QEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;

private:
    class Entry;
    void rebuild();
    // Replaces the run of entries after the first prefix and before the last suffix ones; false when the
    // change is too large for that.
    bool replaceMiddle(std::vector<Node> &nodes);
    // Takes the nodes and hands back the previous ones.
    void adopt(std::vector<Node> &nodes);

    std::vector<Node> m_nodes;
    std::vector<Entry *> m_entries;
};
