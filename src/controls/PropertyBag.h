#pragma once
// The persisted settings of a reusable control inside its host's design:
// named values, each with a default. A value equal to its default is not
// written, an absent key reads as its default, and key names are compared
// without regard to case.
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace vt {

class PropertyBag {
public:
    QVariant Read(const QString& key, const QVariant& def) const
    {
        const int i = find(key);
        return i < 0 ? def : items_[size_t(i)].second;
    }
    void Write(const QString& key, const QVariant& value, const QVariant& def)
    {
        const int i = find(key);
        if (value == def) {
            if (i >= 0)
                items_.erase(items_.begin() + i);
            return;
        }
        if (i >= 0)
            items_[size_t(i)].second = value;
        else
            items_.emplace_back(key, value);
    }
    bool Contains(const QString& key) const { return find(key) >= 0; }
    // The stored keys in the order they were first written.
    QStringList Keys() const
    {
        QStringList keys;
        for (const auto& kv : items_)
            keys << kv.first;
        return keys;
    }
    void Clear() { items_.clear(); }

private:
    int find(const QString& key) const
    {
        for (size_t i = 0; i < items_.size(); ++i) {
            if (items_[i].first.compare(key, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        return -1;
    }
    std::vector<std::pair<QString, QVariant>> items_;
};

} // namespace vt
