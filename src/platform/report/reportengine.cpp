/*
 * Turns a parsed template and its named data links into laid-out pages, using a single-use
 * Preparer whose steps in run must go in order. compile copies band objects into pieces and
 * records each dataset that a piece or data band names; openUsedLinks opens only those datasets.
 * checkFields turns field names into column indexes; orderMasters and groupDetails work out row
 * orders without moving the datasets' own rows. layout then walks the bands with a vertical
 * cursor, breaking pages. Field pieces read the row held in each link's LinkState, which layout
 * sets before it places a band, and page counts are written in a second pass.
 */
#include "reportengine.h"

#include "platform/db/dataset.h"
#include "platform/db/sql.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>
#include <numeric>

namespace {

// Per-link cursor: the row that field pieces read, or -1, which reads as no value.
struct LinkState {
    const ReportDataLink *link = nullptr;
    int row = -1;
};

struct CompiledPiece {
    TextPiece::Kind kind = TextPiece::Literal;
    QString text;
    int link = -1;
    // -1 for pieces that are not fields. For a field piece it is first an index into
    // m_pendingFields, and after checkFields it is the dataset column.
    int field = -1;
    QString format;
};

struct CompiledObject {
    const ReportObject *object = nullptr;
    std::vector<CompiledPiece> pieces;
};

struct CompiledBand {
    const ReportBand *band = nullptr;
    std::vector<CompiledObject> objects;
};

bool isNumber(const QVariant &v)
{
    // Only integer and floating types count as numbers; a numeric string does not, so it sets no
    // item number.
    const int t = v.typeId();
    return t == QMetaType::Double || t == QMetaType::Float || t == QMetaType::Int || t == QMetaType::UInt
           || t == QMetaType::LongLong || t == QMetaType::ULongLong;
}

using SortKeys = std::vector<std::pair<int, bool>>;

// Orders rows by a link's keys; numeric keys compare as numbers.
bool lessRow(const Dataset &d, const SortKeys &keys, int a, int b)
{
    // Compares one key at a time and returns at the first difference. Rows equal on every key give
    // false, and stable_sort then keeps their dataset order. Example: numeric keys 9 and 10 put 9
    // first, while as text "10" sorts before "9".
    for (const auto &[field, numeric] : keys) {
        const QVariant va = d.value(a, field);
        const QVariant vb = d.value(b, field);
        if (numeric) {
            const double x = sql::toDouble(va), y = sql::toDouble(vb);
            if (x != y)
                return x < y;
        } else {
            const int c = sql::toText(va).compare(sql::toText(vb));
            if (c != 0)
                return c < 0;
        }
    }
    return false;
}

class Preparer {
public:
    // Stores pointers into the caller's list, so the links must outlive the Preparer. A repeated
    // name throws before any work is done.
    Preparer(const ReportTemplate &t, const QList<ReportDataLink> &links)
        : m_t(t)
    {
        for (const ReportDataLink &l : links) {
            if (m_index.contains(l.name))
                throw ReportError(QStringLiteral("数据集 %1 定义了两次").arg(l.name));
            m_index.insert(l.name, int(m_links.size()));
            m_links.push_back({&l, -1});
        }
    }

    PreparedReport run()
    {
        // Order matters: checkFields needs open datasets to look up fields, and layout needs the
        // sorted and grouped rows.
        compile();
        openUsedLinks();
        checkFields();
        orderMasters();
        groupDetails();
        layout();
        PreparedReport r;
        r.title = m_t.title;
        r.pageSize = m_t.pageSize;
        r.pages = m_pages;
        return r;
    }

private:
    int linkIndex(const QString &name)
    {
        const auto it = m_index.constFind(name);
        if (it == m_index.cend())
            throw ReportError(QStringLiteral("报表使用了未定义的数据集：%1").arg(name));
        // Every lookup marks the link as used, which decides which datasets openUsedLinks opens.
        m_used.insert(*it);
        return *it;
    }

    Dataset &dataset(int link) { return *m_links[size_t(link)].link->dataset; }

    void compile()
    {
        // Bands are stored by kind, so a later band of the same kind replaces an earlier one.
        for (const ReportBand &b : m_t.bands) {
            CompiledBand cb;
            cb.band = &b;
            for (const ReportObject &o : b.objects) {
                CompiledObject co;
                co.object = &o;
                for (const TextPiece &p : o.pieces) {
                    CompiledPiece cp;
                    cp.kind = p.kind;
                    cp.text = p.text;
                    cp.format = p.format;
                    if (p.kind == TextPiece::Field) {
                        cp.link = linkIndex(p.dataset);
                        m_pendingFields.push_back({cp.link, p.field});
                        cp.field = int(m_pendingFields.size()) - 1; // resolved in checkFields
                    }
                    co.pieces.push_back(cp);
                }
                cb.objects.push_back(std::move(co));
            }
            m_bands[b.kind] = std::move(cb);
        }
        // The data bands name their datasets too, which marks them used even when no piece reads
        // from them.
        if (const ReportBand *m = m_t.band(BandKind::MasterData))
            m_master = linkIndex(m->dataset);
        if (const ReportBand *d = m_t.band(BandKind::DetailData))
            m_detail = linkIndex(d->dataset);
    }

    void openUsedLinks()
    {
        // A link with no dataset throws. An open dataset is read as it stands; a closed one needs
        // a statement, and an sql::Error while opening it is rethrown as ReportError.
        for (int i : m_used) {
            const ReportDataLink &l = *m_links[size_t(i)].link;
            if (!l.dataset)
                throw ReportError(QStringLiteral("数据集 %1 没有数据").arg(l.name));
            if (l.dataset->isOpen())
                continue;
            if (l.statement.isEmpty())
                throw ReportError(QStringLiteral("数据集 %1 没有打开").arg(l.name));
            try {
                // Passing false looks up the named connection without opening it.
                l.dataset->open(QSqlDatabase::database(l.connectionName, false), l.statement);
            } catch (const sql::Error &e) {
                throw ReportError(e.message());
            }
        }
        // Links other than master and detail keep this row through layout, so their fields show
        // the dataset's current record.
        for (int i : m_used)
            m_links[size_t(i)].row = dataset(i).currentRow();
    }

    int field(int link, const QString &name)
    {
        const int f = dataset(link).fieldIndex(name);
        if (f < 0)
            throw ReportError(QStringLiteral("数据集 %1 没有字段 %2").arg(m_links[size_t(link)].link->name, name));
        return f;
    }

    SortKeys sortKeys(int link)
    {
        SortKeys keys;
        for (const ReportSortKey &k : m_links[size_t(link)].link->order)
            keys.push_back({field(link, k.field), k.numeric});
        return keys;
    }

    void checkFields()
    {
        std::vector<int> resolved;
        // Every pending name is resolved before any piece is changed, so a missing field throws
        // before layout starts.
        for (const auto &[link, name] : m_pendingFields)
            resolved.push_back(field(link, name));
        for (auto &[kind, cb] : m_bands) {
            for (CompiledObject &co : cb.objects) {
                for (CompiledPiece &cp : co.pieces) {
                    if (cp.kind == TextPiece::Field)
                        cp.field = resolved[size_t(cp.field)];
                }
            }
        }
        // The detail link's master must be the master band's link, and the key field must exist
        // under the same name in both datasets.
        if (m_detail >= 0) {
            const ReportDataLink &d = *m_links[size_t(m_detail)].link;
            const ReportDataLink &m = *m_links[size_t(m_master)].link;
            if (d.master != m.name)
                throw ReportError(QStringLiteral("数据集 %1 不是 %2 的明细").arg(d.name, m.name));
            m_detailKey = field(m_detail, d.keyField);
            m_masterKey = field(m_master, d.keyField);
            m_detailOrder = sortKeys(m_detail);
        }
        if (m_master >= 0)
            m_masterOrder = sortKeys(m_master);
    }

    // The master rows in the link's order; the dataset itself keeps its own.
    void orderMasters()
    {
        if (m_master < 0)
            return;
        const Dataset &d = dataset(m_master);
        m_masterRows.resize(size_t(d.count()));
        std::iota(m_masterRows.begin(), m_masterRows.end(), 0);
        std::stable_sort(m_masterRows.begin(), m_masterRows.end(),
                         [&](int a, int b) { return lessRow(d, m_masterOrder, a, b); });
    }

    void groupDetails()
    {
        if (m_detail < 0)
            return;
        const Dataset &d = dataset(m_detail);
        // Detail rows are grouped by the key's text from sql::toText, and each group is then
        // sorted by the detail link's order.
        for (int r = 0; r < d.count(); ++r)
            m_groups[sql::toText(d.value(r, m_detailKey))].push_back(r);
        for (auto it = m_groups.begin(); it != m_groups.end(); ++it)
            std::stable_sort(it->begin(), it->end(), [&](int a, int b) { return lessRow(d, m_detailOrder, a, b); });
    }

    const CompiledBand *band(BandKind kind) const
    {
        const auto it = m_bands.find(kind);
        return it == m_bands.end() ? nullptr : &it->second;
    }

    double footerHeight() const
    {
        const CompiledBand *f = band(BandKind::PageFooter);
        return f ? f->band->height : 0;
    }

    // Lowest y the body may reach. Example: a page 297 high with a bottom margin of 12 and a page
    // footer 10 high gives 275.
    double limit() const { return m_t.pageSize.height() - m_t.margins.bottom() - footerHeight(); }

    void layout()
    {
        const CompiledBand *masterBand = band(BandKind::MasterData);
        // A master band with no rows gives no pages at all; without a master band, the title and
        // summary still make one page.
        if (masterBand && m_masterRows.empty())
            return;
        // Setting the first master row before openPage lets the page header and report title show
        // the first record's fields.
        if (!m_masterRows.empty())
            m_links[size_t(m_master)].row = m_masterRows.front();
        if (m_detail >= 0)
            m_links[size_t(m_detail)].row = -1;
        openPage();
        place(band(BandKind::ReportTitle));
        if (masterBand) {
            place(band(BandKind::MasterHeader));
            m_inMasters = true;
            for (size_t n = 0; n < m_masterRows.size(); ++n) {
                const int row = m_masterRows[n];
                // With newPage, each master row after the first starts a page. The row is set
                // between closePage and openPage, so the old page's footer shows the previous
                // record and the new page's headers show the next one.
                const bool breakPage = n > 0 && masterBand->band->newPage;
                if (breakPage)
                    closePage();
                m_links[size_t(m_master)].row = row;
                if (m_detail >= 0)
                    m_links[size_t(m_detail)].row = -1;
                if (breakPage)
                    openPage();
                place(masterBand);
                placeDetails(row);
                place(band(BandKind::MasterFooter));
            }
            m_inMasters = false;
        }
        place(band(BandKind::Summary));
        closePage();
        fillPageCounts();
    }

    void placeDetails(int masterRow)
    {
        if (m_detail < 0)
            return;
        // A master row with no detail rows gets no detail header.
        const QString key = sql::toText(dataset(m_master).value(masterRow, m_masterKey));
        const auto it = m_groups.constFind(key);
        if (it == m_groups.cend() || it->isEmpty())
            return;
        place(band(BandKind::DetailHeader));
        m_inDetails = true;
        const CompiledBand *detailBand = band(BandKind::DetailData);
        const CompiledBand *footer = band(BandKind::MasterFooter);
        for (int n = 0; n < it->size(); ++n) {
            m_links[size_t(m_detail)].row = it->at(n);
            // The footer (the totals) goes with the last row rather than alone on a page.
            if (footer && n == it->size() - 1 && n > 0 && m_bodyStarted
                && m_y + detailBand->band->height + footer->band->height > limit() + 1e-6) {
                // Example: with limit 275, y at 262, a detail row 8 high and a footer 10 high,
                // 262+8+10=280 is over 275, so the last row moves to a new page with the footer
                // even though the row alone would fit.
                closePage();
                openPage();
            }
            place(detailBand);
        }
        m_inDetails = false;
    }

    void openPage()
    {
        // Each page restarts y at the top margin and places the page header, then repeats the
        // master or detail header when it is flagged repeat and layout is inside that section.
        m_pages.append(ReportPage());
        m_y = m_t.margins.top();
        place(band(BandKind::PageHeader));
        const CompiledBand *mh = band(BandKind::MasterHeader);
        if (m_inMasters && mh && mh->band->repeat)
            place(mh);
        const CompiledBand *dh = band(BandKind::DetailHeader);
        if (m_inDetails && dh && dh->band->repeat)
            place(dh);
        // Cleared last so these headers do not count as body; the next band is then placed even if
        // it overflows, which stops endless page breaks.
        m_bodyStarted = false;
    }

    void closePage()
    {
        if (const CompiledBand *f = band(BandKind::PageFooter))
            put(*f, m_t.pageSize.height() - m_t.margins.bottom() - f->band->height);
    }

    void place(const CompiledBand *b)
    {
        if (!b)
            return;
        // Page headers never move and never mark the body as started. The 1e-6 tolerance keeps a
        // band that exactly fills the space from being pushed by rounding.
        const bool header = b->band->kind == BandKind::PageHeader;
        // A band that does not fit goes to the next page, unless the page holds no body yet.
        if (!header && m_bodyStarted && m_y + b->band->height > limit() + 1e-6) {
            closePage();
            openPage();
        }
        put(*b, m_y);
        m_y += b->band->height;
        if (!header)
            m_bodyStarted = true;
    }

    void put(const CompiledBand &b, double top)
    {
        ReportPage &page = m_pages.last();
        // Each placement gets a new number that all its items share, so a repeated band's items
        // can be told apart from the first placement's.
        const int number = ++m_bandNumber;
        // Object coordinates are relative to the band; the left margin and the band top move them
        // onto the page.
        const QPointF origin(m_t.margins.left(), top);
        for (const CompiledObject &co : b.objects) {
            const ReportObject &o = *co.object;
            ReportItem item;
            item.band = number;
            item.bandKind = b.band->kind;
            item.lineWidth = o.lineWidth;
            item.fill = o.fill;
            switch (o.kind) {
            case ReportObject::Line:
                item.kind = ReportItem::Line;
                item.line = o.line.translated(origin);
                break;
            case ReportObject::Rect:
                item.kind = ReportItem::Rect;
                item.rect = o.rect.translated(origin);
                break;
            case ReportObject::Text:
                item.kind = ReportItem::Text;
                item.rect = o.rect.translated(origin);
                item.font = o.font;
                item.align = o.align;
                item.wrap = o.wrap;
                item.frame = o.frame;
                item.padding = o.padding;
                evaluate(co, item);
                break;
            }
            page.items.append(item);
        }
    }

    QVariant value(const CompiledPiece &p) const
    {
        const LinkState &s = m_links[size_t(p.link)];
        const Dataset &d = *s.link->dataset;
        // A row of -1 or out of range reads as an invalid QVariant.
        if (s.row < 0 || s.row >= d.count())
            return QVariant();
        return d.value(s.row, p.field);
    }

    void evaluate(const CompiledObject &co, ReportItem &item)
    {
        QStringList parts;
        QList<int> countSlots;
        for (const CompiledPiece &p : co.pieces) {
            switch (p.kind) {
            case TextPiece::Literal:
                parts << p.text;
                break;
            case TextPiece::Field: {
                const QVariant v = value(p);
                parts << formatFieldValue(v, p.format);
                // Only a text made of a single field of numeric type carries its number on the
                // item.
                if (co.pieces.size() == 1 && isNumber(v))
                    item.number = v.toDouble();
                break;
            }
            case TextPiece::PageNumber:
                // The current page is the last one appended, so the page number is the count of
                // pages so far.
                parts << QString::number(m_pages.size());
                break;
            case TextPiece::PageCount:
                // A page-count piece leaves an empty slot and records its position; the parts are
                // kept so the text can be rebuilt later.
                countSlots << int(parts.size());
                parts << QString();
                break;
            }
        }
        item.text = parts.join(QString());
        if (!countSlots.isEmpty())
            m_countFixups.push_back({int(m_pages.size()) - 1, int(m_pages.last().items.size()), parts, countSlots});
    }

    // The second pass: the page count is known once every page is laid out.
    void fillPageCounts()
    {
        // Example: the parts "Page ", "3", " of ", "" with slot 3 become "Page 3 of 12" in a
        // 12-page report.
        const QString total = QString::number(m_pages.size());
        for (PageCountFixup &f : m_countFixups) {
            for (int slot : f.positions)
                f.parts[slot] = total;
            m_pages[f.page].items[f.item].text = f.parts.join(QString());
        }
    }

    struct PageCountFixup {
        int page;
        int item;
        QStringList parts;
        QList<int> positions;
    };

    const ReportTemplate &m_t;
    std::vector<LinkState> m_links;
    // Link name to index in m_links.
    QHash<QString, int> m_index;
    QSet<int> m_used;
    std::vector<std::pair<int, QString>> m_pendingFields;
    std::map<BandKind, CompiledBand> m_bands;
    int m_master = -1;
    int m_detail = -1;
    int m_masterKey = -1;
    int m_detailKey = -1;
    SortKeys m_masterOrder;
    SortKeys m_detailOrder;
    std::vector<int> m_masterRows;
    // Detail row indexes keyed by the key field's text; placeDetails looks up a master row's key
    // here.
    QHash<QString, QList<int>> m_groups;

    QList<ReportPage> m_pages;
    // Top of the next band on the current page.
    double m_y = 0;
    bool m_inMasters = false;
    bool m_inDetails = false;
    bool m_bodyStarted = false;
    int m_bandNumber = 0;
    std::vector<PageCountFixup> m_countFixups;
};

} // namespace

PreparedReport prepareReport(const ReportTemplate &report, const QList<ReportDataLink> &links)
{
    // A new Preparer for each call, so no state carries over from one preparation to the next.
    return Preparer(report, links).run();
}
