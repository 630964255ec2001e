#pragma once

// The option tree as the configuration code sees it: nodes with a unique key,
// a label, a tag (a value text), a check box, a bold flag, an italic flag, a
// fore colour, a tooltip and an expanded flag, linked to parent, first child
// and next sibling. Children
// keep the order in which they were added. The in-memory tree implements it:
// the flows work on one in the window (whose tree view shows it through an
// item model), the command line and the tests. Changes made through this
// interface never raise the view's user events.

#include <QString>

namespace modcfg {

class OptionTree
{
public:
    // A node handle. Handles stay valid until clear(); NoNode stands for
    // "no node" (absent key, no parent, no further sibling, ...).
    using Node = qint32;
    static constexpr Node NoNode = -1;

    enum class Colour { Black, Red, Blue, Grey /* the platform's disabled-text colour */ };

    virtual ~OptionTree() = default;

    virtual void clear() = 0;
    // Lookup by exact key; NoNode when absent.
    virtual Node find(const QString &key) const = 0;
    // NoNode when the key exists already (nothing is added then).
    virtual Node addRoot(const QString &key, const QString &text = QString()) = 0;
    // NoNode when parent is not a node or the key exists already.
    virtual Node addChild(Node parent, const QString &key, const QString &text = QString()) = 0;

    // Node properties. Calls on NoNode or a stale handle read as empty / false
    // / NoNode and change nothing.
    virtual QString key(Node node) const = 0;
    virtual QString text(Node node) const = 0;
    virtual void setText(Node node, const QString &text) = 0;
    virtual QString tag(Node node) const = 0;
    virtual void setTag(Node node, const QString &tag) = 0;
    virtual bool isChecked(Node node) const = 0;
    virtual void setChecked(Node node, bool checked) = 0;
    virtual bool isBold(Node node) const = 0;
    virtual void setBold(Node node, bool bold) = 0;
    virtual Colour foreColour(Node node) const = 0;
    virtual void setForeColour(Node node, Colour colour) = 0;
    // Italic marks an option whose value differs from the module's.
    virtual bool isItalic(Node node) const = 0;
    virtual void setItalic(Node node, bool italic) = 0;
    // The node's own tooltip text (empty for none), its lines separated by
    // LF. A view may show more beside it (what the node's colour means); this
    // is the text set here.
    virtual QString toolTip(Node node) const = 0;
    virtual void setToolTip(Node node, const QString &toolTip) = 0;
    virtual bool isExpanded(Node node) const = 0;
    virtual void setExpanded(Node node, bool expanded) = 0;

    virtual Node parent(Node node) const = 0;
    virtual Node firstChild(Node node) const = 0;
    virtual Node nextSibling(Node node) const = 0;
    virtual int childCount(Node node) const = 0;

    // At most one node is selected.
    virtual Node selected() const = 0;
    virtual void setSelected(Node node) = 0;
    virtual void clearSelection() = 0;
};

} // namespace modcfg
