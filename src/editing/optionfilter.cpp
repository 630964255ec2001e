#include "optionfilter.h"

#include "deviceinfo.h"
#include "optionkeys.h"

namespace modcfg {

OptionFilterResult FilterOptions(const OptionTree &tree, OptionTree::Node root,
                                 const DeviceInfo &info, const QString &text)
{
    OptionFilterResult result;
    if (root == OptionTree::NoNode)
        return result;
    result.shown.insert(root);
    const QString wanted = text.trimmed();
    const qsizetype optionCount =
        std::min<qsizetype>(info.Options.Count, info.Options.Items.size());
    for (OptionTree::Node option = tree.firstChild(root); option != OptionTree::NoNode;
         option = tree.nextSibling(option)) {
        const int index = OptionIndexOfKey(tree.key(option), optionCount);
        const CfgOption *definition = index >= 0 ? &info.Options.Items.at(index) : nullptr;
        const bool optionMatches =
            wanted.isEmpty() || (definition && definition->N.contains(wanted, Qt::CaseInsensitive));
        bool itemMatched = false;
        for (OptionTree::Node item = tree.firstChild(option); item != OptionTree::NoNode;
             item = tree.nextSibling(item)) {
            bool matches = false;
            if (!optionMatches && definition) {
                const int itemIndex = ItemIndexOfKey(tree.key(item), definition->Items.size());
                matches = itemIndex >= 0 && definition->Items.at(itemIndex).Name.contains(
                                                wanted, Qt::CaseInsensitive);
            }
            if (optionMatches || matches)
                result.shown.insert(item);
            itemMatched = itemMatched || matches;
        }
        if (optionMatches || itemMatched)
            result.shown.insert(option);
        if (itemMatched)
            result.expand.insert(option);
    }
    return result;
}

void SetOptionsExpanded(OptionTree &tree, OptionTree::Node root, bool expanded)
{
    if (root == OptionTree::NoNode)
        return;
    tree.setExpanded(root, true);
    for (OptionTree::Node option = tree.firstChild(root); option != OptionTree::NoNode;
         option = tree.nextSibling(option))
        if (tree.childCount(option) > 0)
            tree.setExpanded(option, expanded);
}

} // namespace modcfg
