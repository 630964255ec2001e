#pragma once

// Finding options in the tree: the filter box above it and its expand all /
// collapse all.

#include "optiontree.h"

#include <QSet>
#include <QString>

namespace modcfg {

struct DeviceInfo;

struct OptionFilterResult
{
    // The nodes to show; every other node under the root is hidden.
    QSet<OptionTree::Node> shown;
    // The option nodes to expand, so that the items that matched are seen.
    QSet<OptionTree::Node> expand;
};

// What the filter text leaves of the tree under root (the configuration
// node): an option whose name contains text (ignoring case) is shown with
// all its items; an item whose name contains it is shown with its option
// (expanded) and the root. The root is always shown. A text of blanks only
// shows everything and expands nothing. Names are those of info's option
// definitions.
OptionFilterResult FilterOptions(const OptionTree &tree, OptionTree::Node root,
                                 const DeviceInfo &info, const QString &text);

// Expands (or collapses) every option node under root; the root itself stays
// expanded, so that the options stay in sight.
void SetOptionsExpanded(OptionTree &tree, OptionTree::Node root, bool expanded);

} // namespace modcfg
