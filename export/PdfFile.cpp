/*
 * Writes a report as a PDF assembled by hand, and a matrix sheet through Qt's own PDF writer. For
 * a report, the calling thread lays out each page, measures its glyphs with Qt's engine through
 * Measurer and passes a PageJob to Pipeline. Pipeline's second thread turns the job into a
 * compressed page stream with PageEncoder, and PdfOut numbers the objects, records their offsets
 * and writes them through OutputFile. Charts and texts that need shaping are drawn by QPdfWriter
 * into memory, and FormImporter copies that drawing in as a form object. The font subsets are
 * written last, because only then has every page recorded the glyphs it drew.
 */
#include "export/PdfFile.h"

#include "export/OutputFile.h"
#include "report/Format.h"
#include "report/Layout.h"
#include "report/MatrixPage.h"
#include "report/MatrixPaint.h"
#include "report/Render.h"
#include "report/Report.h"

#include <QBuffer>
#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QRegularExpression>

#include <zlib.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

using namespace Qt::StringLiterals;

using namespace report;

namespace exports {

namespace {

// The face every text here is drawn and measured in, regular or bold. Face, Measurer and
// paintShapedText all start from this font, so they all get their glyphs from one family.
QFont plainFont(bool bold)
{
    QFont font(u"DejaVu Sans"_s);
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setBold(bold);
    return font;
}

// TrueType tables store big-endian values. An offset outside the table reads as 0, so a missing or
// short table yields zeros instead of reading past its end.
quint16 be16(const QByteArray &b, qsizetype at)
{
    if (at < 0 || at + 2 > b.size())
        return 0;
    return quint16((quint8(b[at]) << 8) | quint8(b[at + 1]));
}

// Each half is range-checked on its own. A value that runs partly past the end therefore keeps
// whichever half lies inside.
quint32 be32(const QByteArray &b, qsizetype at)
{
    return (quint32(be16(b, at)) << 16) | be16(b, at + 2);
}

// Big-endian, as the font file built by Face::subset needs.
void put16(QByteArray &b, quint16 v)
{
    b += char(v >> 8);
    b += char(v & 0xFF);
}

void put32(QByteArray &b, quint32 v)
{
    put16(b, quint16(v >> 16));
    put16(b, quint16(v & 0xFFFF));
}

// A number as PDF writes it, to a hundredth of a point unless more places are asked for.
void appendNumber(QByteArray &out, double value, int places = 2)
{
    // places must be 0 to 6, the range of the table. The value is rounded to a whole number of
    // units, and then the whole part and the fraction are printed with trailing zeros dropped.
    // With 2 places, 1.5 becomes 150 hundredths and prints "1.5". A value of -0.004 rounds to 0
    // and prints "0" with no sign.
    static constexpr qint64 kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    const qint64 unit = kPowers[places];
    qint64 scaled = std::llround(value * double(unit));
    if (scaled < 0) {
        out += '-';
        scaled = -scaled;
    }
    char buffer[32];
    char *end = buffer + sizeof buffer;
    char *p = end;
    qint64 whole = scaled / unit;
    // The digits are produced lowest first, so they are written backwards from the end of the
    // buffer and copied out in order.
    do {
        *--p = char('0' + whole % 10);
        whole /= 10;
    } while (whole);
    out.append(p, end - p);
    qint64 fraction = scaled % unit;
    if (!fraction)
        return;
    out += '.';
    // The loop stops as soon as the remaining fraction is zero. For example, 0.05 with 2 places is
    // 5 hundredths: the tens digit gives '0' and the units digit gives '5', printing "0.05".
    for (qint64 digit = unit / 10; fraction && digit; digit /= 10) {
        out += char('0' + fraction / digit);
        fraction %= digit;
    }
}

// A page stream as it is written: bytes put straight into a buffer grown ahead, since a page
// holds thousands of small pieces.
class Sink
{
public:
    // m_data's size is the capacity and m_size is the number of bytes written. clear therefore
    // keeps the allocation for the next page, and a single Sink serves every page the encoder
    // writes.
    explicit Sink(qsizetype initial = 1 << 16) { m_data.resize(initial); }
    void clear() { m_size = 0; }
    // Room for at least n more bytes.
    char *room(qsizetype n)
    {
        // The buffer grows to at least double its size, so thousands of small appends cost
        // amortized constant time. A pointer returned by room is valid only until the next call
        // that may grow the buffer: callers write there and then advance by what they wrote.
        if (m_size + n > m_data.size())
            m_data.resize(std::max(m_data.size() * 2, m_size + n));
        return m_data.data() + m_size;
    }
    void advance(qsizetype n) { m_size += n; }
    void append(const char *data, qsizetype n)
    {
        std::memcpy(room(n), data, std::size_t(n));
        m_size += n;
    }
    Sink &operator+=(char c)
    {
        *room(1) = c;
        ++m_size;
        return *this;
    }
    template <std::size_t N> Sink &operator+=(const char (&text)[N])
    {
        // A string literal's terminating zero is left out.
        append(text, qsizetype(N - 1));
        return *this;
    }
    Sink &operator+=(const QByteArray &bytes)
    {
        append(bytes.constData(), bytes.size());
        return *this;
    }
    // Only the first size() bytes are written; the rest is spare capacity.
    const char *data() const { return m_data.constData(); }
    qsizetype size() const { return m_size; }

private:
    QByteArray m_data;
    qsizetype m_size = 0;
};

// A number as PDF writes it; a whole number of 64ths, as every place on a page is, exactly.
void appendNumber(Sink &out, double value, int places)
{
    // Fast path: a value that is a whole number of 64ths is printed exactly from a table. For
    // example, 10.25 is 656 sixty-fourths: the whole part is 656>>6 = 10, the fraction is 656&63 =
    // 16, and the table's ".25" is appended, giving "10.25". The places argument applies only to
    // the slower path below.
    const double sixtyFourths = value * 64;
    if (sixtyFourths == std::floor(sixtyFourths) && std::fabs(sixtyFourths) < 1e12) {
        // Built once. Entry k holds k/64 in decimal with its leading 0 and trailing zeros removed,
        // such as ".25" for 16 or ".015625" for 1. Every k/64 has at most six decimals, so the
        // text is exact. Entry 0 stays empty, so whole numbers print no fraction. The longest
        // entry is 7 characters, which leaves a zero within the 8 bytes to stop the copy loop.
        static const auto fractions = [] {
            std::array<std::array<char, 8>, 64> table{};
            for (int k = 1; k < 64; ++k) {
                QByteArray text = QByteArray::number(k / 64.0, 'f', 6);
                while (text.endsWith('0'))
                    text.chop(1);
                std::memcpy(table[std::size_t(k)].data(), text.constData() + 1,
                            std::size_t(text.size() - 1));
            }
            return table;
        }();
        qint64 k = qint64(sixtyFourths);
        // 32 bytes cover a sign, up to 19 whole digits and a 7-character fraction.
        char *p = out.room(32);
        char *start = p;
        if (k < 0) {
            *p++ = '-';
            k = -k;
        }
        char digits[24];
        int n = 0;
        // k is no longer negative here, so shifting by 6 divides by 64 and gives the whole part.
        qint64 whole = k >> 6;
        do {
            digits[n++] = char('0' + whole % 10);
            whole /= 10;
        } while (whole);
        while (n)
            *p++ = digits[--n];
        for (const char c : fractions[std::size_t(k & 63)]) {
            if (!c)
                break;
            *p++ = c;
        }
        out.advance(p - start);
        return;
    }
    // Slow path, with the same rounding as the QByteArray version. For example, 0.1 is 6.4
    // sixty-fourths, not a whole number. With 6 places it scales to 100000 millionths and prints
    // "0.1".
    static constexpr qint64 kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    const qint64 unit = kPowers[places];
    qint64 scaled = std::llround(value * double(unit));
    // 40 bytes cover a sign, 19 digits, a point and up to 6 decimals.
    char *p = out.room(40);
    char *start = p;
    if (scaled < 0) {
        *p++ = '-';
        scaled = -scaled;
    }
    char digits[24];
    int n = 0;
    qint64 whole = scaled / unit;
    do {
        digits[n++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole);
    while (n)
        *p++ = digits[--n];
    qint64 fraction = scaled % unit;
    if (fraction) {
        *p++ = '.';
        for (qint64 digit = unit / 10; fraction && digit; digit /= 10) {
            *p++ = char('0' + fraction / digit);
            fraction %= digit;
        }
    }
    out.advance(p - start);
}

// Compresses in a single call. The output is sized to deflateBound's worst case for this input, so
// one Z_FINISH finishes the stream, and total_out is the compressed length.
QByteArray deflated(const char *data, qsizetype size, int level)
{
    z_stream z{};
    deflateInit(&z, level);
    QByteArray out(qsizetype(deflateBound(&z, uLong(size))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    z.avail_in = uInt(size);
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// Page streams are many and small: the fastest level keeps compression off the critical path.
constexpr int kPageCompression = 1;

// One face of DejaVu Sans as its TrueType tables: the glyph of each character, the advances, and
// what the embedded subset is cut from.
struct Face
{
    // Qt's font at a 64-pixel size. It is used for its raw tables and to look up glyphs; Measurer
    // copies it and sets its own sizes.
    QRawFont raw;
    QString postscriptName;
    int unitsPerEm = 2048;
    int glyphCount = 0;
    double ascent = 0;             // in ems
    double descent = 0;            // in ems, positive
    std::vector<quint16> glyphOf;  // by UTF-16 code unit; 0 where the face has none
    std::vector<double> advance;   // in ems, by glyph
    std::vector<bool> plain;       // a character drawn as one glyph, left to right, unshaped
    QList<quint32> ellipsisGlyphs; // "…", or "..." where the face lacks it

    // Reads the metrics straight from the head, hhea, hmtx and maxp tables, in font units
    // converted to ems. It then maps every UTF-16 code unit to a glyph and decides which
    // characters can be drawn one glyph at a time.
    explicit Face(bool bold)
    {
        QFont font = plainFont(bold);
        font.setPixelSize(64);
        raw = QRawFont::fromFont(font);
        postscriptName = raw.familyName().remove(u' ') + (bold ? u"-Bold"_s : QString());
        const QByteArray head = raw.fontTable("head");
        const QByteArray hhea = raw.fontTable("hhea");
        const QByteArray hmtx = raw.fontTable("hmtx");
        const QByteArray maxp = raw.fontTable("maxp");
        // Kept at least 16, so the divisions below stay finite when the head table is absent and
        // be16 reads 0.
        unitsPerEm = std::max<int>(16, be16(head, 18));
        glyphCount = be16(maxp, 4);
        ascent = double(qint16(be16(hhea, 4))) / unitsPerEm;
        // hhea stores the descent as a negative value; it is negated so the field is positive.
        descent = -double(qint16(be16(hhea, 6))) / unitsPerEm;
        const int metrics = be16(hhea, 34);
        advance.resize(std::size_t(glyphCount));
        // Each hmtx entry is 4 bytes with the advance first. Glyphs past the last full entry share
        // that entry's advance: with 3 entries, glyph 10 reads the entry at byte 8.
        for (int g = 0; g < glyphCount; ++g)
            advance[std::size_t(g)] =
                double(be16(hmtx, 4 * std::min(g, std::max(metrics - 1, 0)))) / unitsPerEm;
        // A single string holds every code unit, so one call maps them all, and position c of the
        // result is taken as the glyph for code unit c. Surrogates are replaced by spaces because
        // a lone surrogate is not a character.
        QString all(0x10000, QChar(u' '));
        for (int c = 0; c < 0x10000; ++c)
            if (c < 0xD800 || c > 0xDFFF)
                all[c] = QChar(char16_t(c));
        const QList<quint32> glyphs = raw.glyphIndexesForString(all);
        glyphOf.assign(0x10000, 0);
        plain.assign(0x10000, false);
        for (int c = 0; c < 0x10000 && c < glyphs.size(); ++c) {
            // Controls below 0x20, surrogates and glyph numbers the face does not have all keep
            // glyph 0 and are never plain.
            if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF) || glyphs[c] >= quint32(glyphCount))
                continue;
            glyphOf[std::size_t(c)] = quint16(glyphs[c]);
            const QChar ch{char16_t(c)};
            const auto category = ch.category();
            const auto direction = ch.direction();
            // A character is plain when it has a glyph of its own (the space counts even if it
            // maps to glyph 0). It must also not be a combining mark, a format or control
            // character, or right-to-left or Arabic-number in direction. Each of those needs
            // shaping or reordering that this encoder does not do, so texts containing them are
            // drawn by Qt.
            plain[std::size_t(c)] =
                (glyphs[c] != 0 || c == 0x20) && category != QChar::Mark_NonSpacing &&
                category != QChar::Mark_SpacingCombining && category != QChar::Mark_Enclosing &&
                category != QChar::Other_Format && category != QChar::Other_Control &&
                direction != QChar::DirR && direction != QChar::DirAL && direction != QChar::DirAN;
        }
        // The ellipsis that cut texts end with, as one glyph where the face can draw it plainly,
        // or else three full stops.
        if (plain[0x2026])
            ellipsisGlyphs = {glyphOf[0x2026]};
        else
            ellipsisGlyphs = {glyphOf['.'], glyphOf['.'], glyphOf['.']};
    }

    // The width the embedded font gives a glyph, in thousandths of an em.
    long writtenWidth(int glyph) const { return std::lround(advance[std::size_t(glyph)] * 1000); }

    // Decides whether a text is encoded glyph by glyph here. A single character that is not plain
    // sends the whole text to Qt's drawing, and an empty text counts as plain.
    bool isPlain(const QString &text) const
    {
        for (const QChar c : text)
            if (!plain[c.unicode()])
                return false;
        return true;
    }

    // The subset as a TrueType file: every glyph keeps its number, those not drawn are emptied.
    QByteArray subset(const std::vector<bool> &used) const
    {
        // Every glyph keeps its number, so character codes equal to glyph numbers (Identity-H with
        // an identity CIDToGIDMap) still find their outlines. Unused glyphs are given zero length
        // rather than removed.
        const QByteArray head = raw.fontTable("head");
        const QByteArray loca = raw.fontTable("loca");
        const QByteArray glyf = raw.fontTable("glyf");
        // A nonzero value in head means loca holds 32-bit offsets. Zero means 16-bit offsets
        // stored halved, which is why the short form is multiplied by 2.
        const bool longLoca = be16(head, 50) != 0;
        auto offset = [&](int g) -> qsizetype {
            return longLoca ? qsizetype(be32(loca, 4 * g)) : qsizetype(be16(loca, 2 * g)) * 2;
        };
        std::vector<bool> keep = used;
        keep.resize(std::size_t(glyphCount), false);
        // Glyph 0, the one shown for characters the face lacks, is always kept.
        if (!keep.empty())
            keep[0] = true;
        // A composite glyph (an accented letter) draws the glyphs it is made of.
        std::vector<int> pending;
        for (int g = 0; g < glyphCount; ++g)
            if (keep[std::size_t(g)])
                pending.push_back(g);
        // A worklist of kept glyphs. A component is marked before it is pushed, so each glyph is
        // examined at most once, even when several composites share it.
        while (!pending.empty()) {
            const int g = pending.back();
            pending.pop_back();
            const qsizetype at = offset(g);
            // A glyph of fewer than 10 bytes has no outline. A non-negative first value is a
            // contour count, which marks a simple glyph with no components to follow.
            if (offset(g + 1) - at < 10 || qint16(be16(glyf, at)) >= 0)
                continue;
            // Components begin after the 10-byte glyph header. Each one is a flags word, a glyph
            // number and then arguments whose size depends on the flags.
            qsizetype p = at + 10;
            for (;;) {
                const quint16 flags = be16(glyf, p);
                const int component = be16(glyf, p + 2);
                if (component < glyphCount && !keep[std::size_t(component)]) {
                    keep[std::size_t(component)] = true;
                    pending.push_back(component);
                }
                // Flag 0x1 makes the two arguments two bytes each instead of one. Flags 0x8, 0x40
                // and 0x80 add one, two or four two-byte scale values. Flag 0x20 says that another
                // component follows.
                p += 4 + ((flags & 0x1) ? 4 : 2);
                if (flags & 0x8)
                    p += 2;
                else if (flags & 0x40)
                    p += 4;
                else if (flags & 0x80)
                    p += 8;
                if (!(flags & 0x20) || p >= glyf.size())
                    break;
            }
        }
        // Rebuilds glyf and loca with long offsets. Each kept glyph is padded to 4 bytes, and a
        // dropped glyph's loca entry equals the next one, giving it zero length. A final entry
        // marks the end of the last glyph.
        QByteArray newGlyf, newLoca;
        for (int g = 0; g < glyphCount; ++g) {
            put32(newLoca, quint32(newGlyf.size()));
            if (keep[std::size_t(g)]) {
                newGlyf += glyf.mid(offset(g), offset(g + 1) - offset(g));
                while (newGlyf.size() % 4)
                    newGlyf += '\0';
            }
        }
        put32(newLoca, quint32(newGlyf.size()));
        QByteArray newHead = head;
        // The whole-file checksum is cleared, and the loca format is set to long to match the
        // offsets written above.
        if (newHead.size() >= 54) {
            std::memset(newHead.data() + 8, 0, 4); // the whole file's checksum, left unset
            newHead[50] = 0;
            newHead[51] = 1; // long offsets in loca
        }
        // std::map keeps the tags in byte order, which is the order the table directory lists them
        // in.
        std::map<QByteArray, QByteArray> tables;
        tables["head"] = newHead;
        tables["loca"] = newLoca;
        tables["glyf"] = newGlyf;
        // The tables the glyphs need for drawing and hinting are copied whole, and tables the face
        // lacks are skipped. With all of them present there are 11 tables.
        for (const char *tag : {"hhea", "hmtx", "maxp", "cvt ", "fpgm", "prep", "OS/2", "post"}) {
            const QByteArray table = raw.fontTable(tag);
            if (!table.isEmpty())
                tables[QByteArray(tag)] = table;
        }
        QByteArray file;
        const int count = int(tables.size());
        // power is the largest power of two not above the table count, and log is its exponent.
        // For 11 tables, power is 8 and log is 3, giving a search range of 128 and a range shift
        // of 176 - 128 = 48.
        int power = 1, log = 0;
        while (power * 2 <= count) {
            power *= 2;
            ++log;
        }
        put32(file, 0x00010000);
        put16(file, quint16(count));
        put16(file, quint16(power * 16));
        put16(file, quint16(log));
        put16(file, quint16(count * 16 - power * 16));
        // Table data starts after the 12-byte header and one 16-byte directory entry per table.
        quint32 at = quint32(12 + 16 * count);
        QByteArray body;
        for (const auto &[tag, data] : tables) {
            QByteArray padded = data;
            while (padded.size() % 4)
                padded += '\0';
            // A table's checksum is the sum of its big-endian 32-bit words, zero padding included.
            // The recorded length is the unpadded one.
            quint32 sum = 0;
            for (qsizetype i = 0; i < padded.size(); i += 4)
                sum += be32(padded, i);
            file += tag;
            put32(file, sum);
            put32(file, at + quint32(body.size()));
            put32(file, quint32(data.size()));
            body += padded;
        }
        return file + body;
    }
};

// A face's advances at one size as Qt's engine measures them, so texts are aligned and cut where
// Qt's own drawing put them; a glyph is measured the first time a text uses it.
struct SizedMetrics
{
    std::vector<double> advance; // in points, by glyph
    // By glyph, what the written width in thousandths of an em exceeds the advance by: the
    // amount a TJ array takes back after the glyph.
    std::vector<double> takeBack;
    // The same as the TJ array writes it, between the glyphs: ">-1.2345<", or empty where the
    // advance is the written width; made once for each glyph of the size.
    std::vector<std::array<char, 20>> takeBackText;
    // In points at this size, as Qt's engine reports them. The descent is positive.
    double ascent = 0;
    double descent = 0;
    // The total advance of the face's ellipsis glyphs at this size, measured when the size is
    // first met, so a cut text can reserve room for it.
    double ellipsis = 0;
};

int metricsKey(double size, bool bold)
{
    return int(std::lround(size * 20)) * 2 + (bold ? 1 : 0);
}

// A glyph's advance at one size, measured on the laying-out thread for the encoding one.
struct Measured
{
    int key;
    quint16 glyph;
    double advance;
    double takeBack;
};

// Measures glyphs with Qt's font engine, on the thread that owns Qt's fonts, once per size.
class Measurer
{
public:
    // Used only on the calling thread, where Qt's fonts live. What it learns reaches the encoder
    // only through the PageJob it fills.
    Measurer(const Face &regular, const Face &bold) : m_faces{&regular, &bold} {}

    // Measures what the text needs that was not measured yet; new sizes and glyphs go to the job.
    void need(const QString &text, double size, bool bold,
              std::vector<std::pair<int, SizedMetrics>> &newSizes, std::vector<Measured> &glyphs)
    {
        const int key = metricsKey(size, bold);
        const Face &face = *m_faces[bold ? 1 : 0];
        auto it = m_sizes.find(key);
        // First use of a size: it gets its own sized copy of the face and a table of glyphs
        // already measured. The SizedMetrics moves into the job, and its ascent, descent and
        // ellipsis width are filled in here.
        if (it == m_sizes.end()) {
            Size &fresh = m_sizes[key];
            fresh.raw = face.raw;
            fresh.raw.setPixelSize(size);
            fresh.known.assign(std::size_t(face.glyphCount), false);
            SizedMetrics metrics;
            metrics.advance.assign(std::size_t(face.glyphCount), 0);
            metrics.takeBack.assign(std::size_t(face.glyphCount), 0);
            metrics.ascent = fresh.raw.ascent();
            metrics.descent = fresh.raw.descent();
            // The earlier find returned end(), so the entry just inserted is looked up again.
            it = m_sizes.find(key);
            for (const quint32 g : face.ellipsisGlyphs)
                metrics.ellipsis += measureGlyph(it->second, face, key, size, quint16(g), glyphs);
            newSizes.emplace_back(key, std::move(metrics));
        }
        Size &sized = it->second;
        // Every character's glyph is measured once per size, including glyph 0 for characters the
        // face lacks, since the encoder indexes advances by glyph.
        for (const QChar c : text) {
            const quint16 g = face.glyphOf[c.unicode()];
            if (!sized.known[g])
                measureGlyph(sized, face, key, size, g, glyphs);
        }
    }

private:
    struct Size
    {
        QRawFont raw;
        std::vector<bool> known;
    };

    // takeBack is the glyph's width in the font's table, in thousandths of an em, minus Qt's
    // advance at this size in the same units. For example, a width of 600 at size 10 against Qt's
    // advance of 5.9 points gives 600 - 590 = 10.
    static double measureGlyph(Size &sized, const Face &face, int key, double size, quint16 glyph,
                               std::vector<Measured> &glyphs)
    {
        const double advance =
            sized.raw.advancesForGlyphIndexes(QList<quint32>{glyph}).value(0).x();
        sized.known[glyph] = true;
        glyphs.push_back(
            {key, glyph, advance, double(face.writtenWidth(glyph)) - advance * 1000 / size});
        return advance;
    }

    const Face *m_faces[2];
    std::map<int, Size> m_sizes;
};

// The glyphs a page's texts drew, with the character each stands for, for the font's widths
// and its map back to text.
struct Usage
{
    // By glyph: whether any page drew it. This flag decides which glyphs the subset keeps and
    // which widths and Unicode entries are written.
    std::vector<bool> used;
    // By glyph: the character first drawn with it, or 0 for none.
    std::vector<char16_t> character;
};

// Everything a page's stream is made from, gathered on the laying-out thread.
struct PageJob
{
    // The page's items in drawing order, as the layout gives them.
    std::vector<Item> items;
    std::vector<int> forms; // by item: the form that draws it, or -1
    // Sizes and glyphs first met on this page, measured where Qt's fonts live.
    std::vector<std::pair<int, SizedMetrics>> newSizes;
    std::vector<Measured> measured;
};

// Turns laid-out pages into PDF page streams: texts in the embedded faces, lines as paths.
class PageEncoder
{
public:
    // The scale and paper height are turned into text once, to nine significant digits, because
    // every page's transform repeats them.
    PageEncoder(const Face &regular, const Face &bold, double scale, double height)
        : m_faces{&regular, &bold}, m_scaleText(QByteArray::number(scale, 'g', 9)),
          m_heightText(QByteArray::number(height, 'g', 9))
    {
        for (int f = 0; f < 2; ++f) {
            m_usage[f].used.assign(std::size_t(m_faces[f]->glyphCount), false);
            m_usage[f].character.assign(std::size_t(m_faces[f]->glyphCount), 0);
        }
    }

    // Runs on the pipeline's thread, one job at a time, in the order the jobs were pushed. The
    // sizes and glyphs a job carries are stored before its items are drawn and kept for later
    // pages. A size met on one page is therefore found by every following page, as long as the
    // jobs are encoded in the order they were measured.
    QByteArray encode(const PageJob &job)
    {
        Sink &out = m_sink;
        out.clear();
        for (const auto &[key, metrics] : job.newSizes)
            m_metrics[key] = metrics;
        for (const Measured &m : job.measured) {
            SizedMetrics &sized = m_metrics[m.key];
            sized.advance[m.glyph] = m.advance;
            sized.takeBack[m.glyph] = m.takeBack;
            if (sized.takeBackText.size() < sized.takeBack.size())
                sized.takeBackText.resize(sized.takeBack.size());
            std::array<char, 20> &text = sized.takeBackText[m.glyph];
            text.fill(0);
            // A take-back below 0.005 thousandths of an em is left out. Otherwise it is stored as
            // the text that closes the hex string, gives the number and reopens the string. A
            // take-back of 10 makes "[<0041>10<0042>]TJ", and with 0042 at size 10 this moves the
            // next glyph back by 0.1 point, to where Qt put it.
            if (std::fabs(m.takeBack) >= 0.005) {
                Sink number(32);
                number += '>';
                appendNumber(number, m.takeBack, 4);
                number += '<';
                std::memcpy(text.data(), number.data(),
                            std::size_t(std::min<qsizetype>(number.size(), 19)));
            }
        }
        // Projecting caps and bevel joins, set once at the start of each page stream for every
        // line drawn on it.
        out += "2 J 2 j\n";
        // Text, page and line-width state starts fresh on each page, because each stream is read
        // on its own.
        m_inText = false;
        m_inPage = false;
        m_lineWidth = -1;
        for (std::size_t i = 0; i < job.items.size(); ++i) {
            const Item &it = job.items[i];
            // Forms are placed in paper coordinates with their own scale, so the page's transform
            // is closed first.
            if (job.forms[i] >= 0) {
                // A form was drawn on the paper itself, outside the laid-out page's scale.
                endPage(out);
                out += "q /X";
                out += QByteArray::number(job.forms[i]);
                out += " Do Q\n";
            } else if (it.kind == Item::Kind::Line) {
                endText(out);
                beginPage(out);
                line(out, it);
            } else if (it.kind == Item::Kind::Text) {
                text(out, it);
            }
        }
        // Closes any text block and transform left open by the last item.
        endPage(out);
        // One compressor for every page: its state is large, and made afresh it would be
        // allocated and freed once a page.
        if (!m_deflating) {
            // Each page starts a new compressed stream. deflateReset reuses the state made for the
            // first page.
            deflateInit(&m_zip, kPageCompression);
            m_deflating = true;
        } else {
            deflateReset(&m_zip);
        }
        // As in deflated, the worst-case buffer lets one Z_FINISH complete the stream.
        QByteArray zipped(qsizetype(deflateBound(&m_zip, uLong(out.size()))), Qt::Uninitialized);
        m_zip.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(out.data()));
        m_zip.avail_in = uInt(out.size());
        m_zip.next_out = reinterpret_cast<Bytef *>(zipped.data());
        m_zip.avail_out = uInt(zipped.size());
        deflate(&m_zip, Z_FINISH);
        zipped.resize(qsizetype(m_zip.total_out));
        return zipped;
    }

    ~PageEncoder()
    {
        if (m_deflating)
            deflateEnd(&m_zip);
    }
    PageEncoder(const PageEncoder &) = delete;
    PageEncoder &operator=(const PageEncoder &) = delete;

    // The usage is only safe to read once the pipeline's thread has been joined, because encode
    // writes it on that thread.
    const Usage &usage(int face) const { return m_usage[face]; }

private:
    // The laid-out page's points on the paper: y downwards from the top, as Qt's engine sets
    // them, so that every figure a reader computes from the page is computed alike.
    void beginPage(Sink &out)
    {
        // Opens one transform for a run of lines and texts, which is closed by endPage. A laid-out
        // point (x, y) lands on the paper at (scale·x, height − scale·y), so y runs downwards from
        // the paper's top.
        if (m_inPage)
            return;
        out += "q 1 0 0 -1 0 ";
        out += m_heightText;
        out += " cm ";
        out += m_scaleText;
        out += " 0 0 ";
        out += m_scaleText;
        out += " 0 0 cm\n";
        m_inPage = true;
        // Q at endPage restores the line width that was in force before, so it is written again
        // after each new q.
        m_lineWidth = -1;
    }

    void endPage(Sink &out)
    {
        // BT…ET blocks must lie inside q…Q, so the text block is closed first.
        endText(out);
        if (m_inPage)
            out += "Q\n";
        m_inPage = false;
    }

    void endText(Sink &out)
    {
        if (m_inText)
            out += "ET\n";
        m_inText = false;
    }

    void line(Sink &out, const Item &it)
    {
        // The width is written only when it changes, because a page holds many lines of one width.
        if (it.lineWidth != m_lineWidth) {
            appendNumber(out, it.lineWidth, 6);
            out += " w\n";
            m_lineWidth = it.lineWidth;
        }
        // A line item is stroked horizontally along its rectangle's top edge, from left to right.
        appendNumber(out, it.rect.left(), 6);
        out += ' ';
        appendNumber(out, it.rect.top(), 6);
        out += " m ";
        appendNumber(out, it.rect.right(), 6);
        out += ' ';
        appendNumber(out, it.rect.top(), 6);
        out += " l S\n";
    }

    void text(Sink &out, const Item &it)
    {
        if (it.text.isEmpty())
            return;
        const int f = it.bold ? 1 : 0;
        const Face &face = *m_faces[f];
        Usage &usage = m_usage[f];
        // at() throws if this size was never measured. Every text the encoder draws must have been
        // passed to Measurer::need with the same size and weight.
        const SizedMetrics &sized = m_metrics.at(metricsKey(it.size, it.bold));
        m_glyphs.clear();
        // How many of the glyphs come from the text itself. The rest, after a cut, are ellipsis
        // glyphs.
        std::size_t fromText = std::size_t(it.text.size());
        double width = 0;
        for (const QChar c : it.text) {
            const quint16 g = face.glyphOf[c.unicode()];
            m_glyphs.push_back(g);
            width += sized.advance[g];
        }
        // Only a text wider than its place is cut, and ends with an ellipsis.
        const bool fitsAsFigures =
            width <= it.rect.width() + 0.5 && it.text.size() * it.size * 0.45 <= it.rect.width();
        if (!fitsAsFigures && width > it.rect.width()) {
            // Keeps glyphs while their running width stays strictly below the room left after the
            // ellipsis. With a place of 30, an ellipsis of 6 and glyphs of 5 each, four glyphs are
            // kept (20), the fifth would reach 25 ≥ 24, and the width becomes 26.
            const double available = it.rect.width() - sized.ellipsis;
            double kept = 0;
            std::size_t n = 0;
            while (n < m_glyphs.size()) {
                const double next = kept + sized.advance[m_glyphs[n]];
                if (next >= available)
                    break;
                kept = next;
                ++n;
            }
            m_glyphs.resize(n);
            fromText = n;
            for (const quint32 g : face.ellipsisGlyphs)
                m_glyphs.push_back(quint16(g));
            width = kept + sized.ellipsis;
            // Not even the ellipsis fits: nothing is drawn.
            if (available < 0)
                m_glyphs.clear();
        }
        if (m_glyphs.empty())
            return;
        for (std::size_t i = 0; i < m_glyphs.size(); ++i) {
            const quint16 g = m_glyphs[i];
            // The first character drawn with a glyph is the one the ToUnicode map gives it.
            // Ellipsis glyphs map to "…" or to the full stop.
            if (!usage.used[g]) {
                usage.used[g] = true;
                usage.character[g] = i < fromText ? it.text[qsizetype(i)].unicode()
                                     : face.ellipsisGlyphs.size() == 1 ? u'\x2026'
                                                                       : u'.';
            }
        }
        // Right and centre alignment use the width as drawn, including after a cut.
        double left = it.rect.left();
        if (it.right)
            left = it.rect.right() - width;
        else if (it.center)
            left = it.rect.left() + (it.rect.width() - width) / 2;
        // Centres the ascent-to-descent box vertically in the place. With a centre at 100, an
        // ascent of 9 and a descent of 2, the baseline is 103.5, so the box spans 94.5 to 105.5.
        const double baseline = it.rect.center().y() + (sized.ascent - sized.descent) / 2;
        // Qt's engine places a text's origin on a 64th of a point, and so does this: a reader's
        // layout of columns and lines turns on a few thousandths of a point.
        const double x = std::floor(left * 64) / 64;
        // The text matrix below flips y again so glyphs stand upright in the downward page space.
        // Text-space y is therefore the negated page y.
        const double y = -std::floor(baseline * 64) / 64;
        beginPage(out);
        if (!m_inText) {
            out += "BT 1 0 0 -1 0 0 Tm\n";
            m_inText = true;
            // A fresh text block sets its font and resets its origin to zero, because Td moves are
            // counted from the block's start.
            m_font = -1;
            m_x = 0;
            m_y = 0;
        }
        // Tf is written only when the face or size changes from the text before it in the same
        // block.
        if (f != m_font || it.size != m_size) {
            out += f ? "/F2 " : "/F1 ";
            appendNumber(out, it.size, 6);
            out += " Tf\n";
            m_font = f;
            m_size = it.size;
        }
        // Both are whole 64ths, so the moves add up exactly.
        appendNumber(out, x - m_x, 6);
        out += ' ';
        appendNumber(out, y - m_y, 6);
        out += " Td[<";
        m_x = x;
        m_y = y;
        // Under Identity-H every code is two bytes equal to the glyph number, written as four hex
        // digits.
        static const char hex[] = "0123456789ABCDEF";
        // Each glyph stands where Qt's advances put it, not where the font's widths would.
        for (std::size_t i = 0; i < m_glyphs.size(); ++i) {
            const quint16 g = m_glyphs[i];
            char *digits = out.room(4);
            digits[0] = hex[g >> 12];
            digits[1] = hex[(g >> 8) & 15];
            digits[2] = hex[(g >> 4) & 15];
            digits[3] = hex[g & 15];
            out.advance(4);
            // The take-back goes only between glyphs, since nothing follows the last one on this
            // line.
            if (i + 1 < m_glyphs.size()) {
                const char *back = sized.takeBackText[g].data();
                if (*back)
                    out.append(back, qsizetype(std::strlen(back)));
            }
        }
        out += ">]TJ\n";
    }

    const Face *m_faces[2];
    QByteArray m_scaleText;
    QByteArray m_heightText;
    Usage m_usage[2];
    std::map<int, SizedMetrics> m_metrics;
    Sink m_sink;
    z_stream m_zip{};
    bool m_deflating = false;
    std::vector<quint16> m_glyphs;
    bool m_inText = false;
    bool m_inPage = false;
    int m_font = -1;
    double m_size = 0;
    double m_x = 0, m_y = 0;
    double m_lineWidth = -1;
};

// The PDF file as it is written: objects numbered as they are reserved, their places kept for
// the cross-reference table, the bytes gathered into large writes.
class PdfOut
{
public:
    // Reserves room for the expected number of objects, so offsets are seldom reallocated.
    PdfOut(OutputFile &file, std::size_t objects) : m_file(file)
    {
        m_buffer.reserve(kBlock + 65536);
        m_offsets.reserve(objects);
    }

    // Object numbers count from 1, because entry 0 of the offsets stands for the free object 0. An
    // object may be reserved long before it is written, as the fonts and page tree are.
    int reserve()
    {
        m_offsets.push_back(-1);
        return int(m_offsets.size()) - 1;
    }
    void begin(int object)
    {
        // The object's offset is the bytes already flushed plus those buffered. Objects may be
        // written in any order, because the cross-reference table records where each one landed.
        m_offsets[std::size_t(object)] = m_written + m_buffer.size();
        m_buffer += QByteArray::number(object);
        m_buffer += " 0 obj\n";
    }
    void end() { write("\nendobj\n"); }
    void write(const QByteArray &bytes)
    {
        // Bytes are gathered and handed to OutputFile in blocks of about 256 KiB. A failed write
        // throws from there.
        m_buffer += bytes;
        if (m_buffer.size() >= kBlock)
            flush();
    }
    void write(const char *text) { write(QByteArray(text)); }
    void stream(int object, const QByteArray &dictionary, const QByteArray &data)
    {
        begin(object);
        // /Length is the stored length of the data, after any compression.
        write("<<" + dictionary + "/Length " + QByteArray::number(data.size()) + ">>\nstream\n");
        write(data);
        write("\nendstream");
        end();
    }
    void finish(int catalog, int info)
    {
        // Where the cross-reference table starts, which startxref gives at the end.
        const qint64 xref = m_written + m_buffer.size();
        write("xref\n0 " + QByteArray::number(qsizetype(m_offsets.size())) +
              "\n0000000000 65535 f \n");
        char entry[40];
        // Each entry is exactly 20 bytes, as the table's layout requires. snprintf writes those 20
        // bytes and a terminator, and only the 20 bytes are appended.
        for (std::size_t i = 1; i < m_offsets.size(); ++i) {
            std::snprintf(entry, sizeof entry, "%010lld 00000 n \n",
                          static_cast<long long>(std::max<qint64>(m_offsets[i], 0)));
            m_buffer.append(entry, 20);
            if (m_buffer.size() >= kBlock)
                flush();
        }
        write("trailer\n<</Size " + QByteArray::number(qsizetype(m_offsets.size())) + "/Root " +
              QByteArray::number(catalog) + " 0 R/Info " + QByteArray::number(info) +
              " 0 R>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n");
        // The final flush writes everything still buffered; committing the file is left to the
        // caller.
        flush();
    }

private:
    void flush()
    {
        m_file.write(m_buffer);
        m_written += m_buffer.size();
        m_buffer.clear();
    }
    static constexpr qsizetype kBlock = 1 << 18;
    OutputFile &m_file;
    QByteArray m_buffer;
    qint64 m_written = 0;
    // Starts with one entry, for object 0, so reserve's first number is 1.
    std::vector<qint64> m_offsets{0};
};

// Objects of a page that Qt's PDF engine drew, copied in as a form the page's stream places.
class FormImporter
{
public:
    FormImporter(PdfOut &out, const QPageLayout &page, double scale)
        : m_out(out), m_page(page), m_scale(scale)
    {}

    // Draws with Qt on a page of the same size and scale and returns the form's object.
    template <typename Paint> int draw(Paint paint)
    {
        // The braces matter: the painter and the writer must be destroyed, which finishes the PDF
        // in memory, before import reads its cross-reference table.
        QByteArray pdf;
        {
            QBuffer buffer(&pdf);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter writer(&buffer);
            // At 72 dots per inch a painter unit is one point, and the same scale as the report's
            // pages makes the form match the laid-out page.
            writer.setResolution(72);
            writer.setPageLayout(m_page);
            QPainter painter(&writer);
            painter.scale(m_scale, m_scale);
            paint(painter);
        }
        return import(pdf);
    }

private:
    // One QPdfWriter output as a map from object number to the byte range it occupies.
    struct Source
    {
        const QByteArray &pdf;
        std::map<int, std::pair<qsizetype, qsizetype>> spans; // object: where it starts, ends
        // The text between "N 0 obj" and "endobj", or an empty array for an object not listed.
        QByteArray body(int object) const
        {
            const auto it = spans.find(object);
            if (it == spans.end())
                return {};
            QByteArray text = pdf.mid(it->second.first, it->second.second - it->second.first);
            const qsizetype start = text.indexOf(" obj");
            const qsizetype end = text.lastIndexOf("endobj");
            return text.mid(start + 4, (end < 0 ? text.size() : end) - start - 4);
        }
    };

    static Source parse(const QByteArray &pdf)
    {
        Source source{pdf, {}};
        // Reads the last cross-reference table. Each 20-byte entry holds a 10-digit offset, with
        // 'n' at byte 17 for an object in use; free entries are skipped.
        const qsizetype xref = pdf.lastIndexOf("\nxref\n");
        std::vector<std::pair<qsizetype, int>> starts;
        if (xref >= 0) {
            qsizetype at = xref + 6;
            const qsizetype lineEnd = pdf.indexOf('\n', at);
            const QList<QByteArray> header = pdf.mid(at, lineEnd - at).split(' ');
            const int first = header.value(0).toInt();
            const int count = header.value(1).toInt();
            at = lineEnd + 1;
            for (int i = 0; i < count; ++i, at += 20)
                if (pdf.mid(at + 17, 1) == "n")
                    starts.emplace_back(pdf.mid(at, 10).toLongLong(), first + i);
        }
        // Sorted by offset, so each object ends where the next one begins. The last object ends at
        // the line break before "xref".
        std::sort(starts.begin(), starts.end());
        for (std::size_t i = 0; i < starts.size(); ++i)
            source.spans[starts[i].second] = {
                starts[i].first, i + 1 < starts.size() ? starts[i + 1].first : xref + 1};
        return source;
    }

    int import(const QByteArray &pdf)
    {
        const Source source = parse(pdf);
        int page = -1;
        // The page object is found by its type, as Qt writes it. The page's content stream and
        // resources are then found through its indirect references.
        for (const auto &[object, span] : source.spans)
            if (source.body(object).contains("/Type /Page\n"))
                page = object;
        const QByteArray pageBody = source.body(page);
        static const QRegularExpression contentsRef(u"/Contents (\\d+) 0 R"_s);
        static const QRegularExpression resourcesRef(u"/Resources (\\d+) 0 R"_s);
        const int contents = contentsRef.match(QString::fromLatin1(pageBody)).captured(1).toInt();
        const int resources = resourcesRef.match(QString::fromLatin1(pageBody)).captured(1).toInt();
        std::map<int, int> renumbered;
        // The resources come with everything they refer to, under new numbers in the output.
        const int newResources = copy(source, resources, renumbered);
        // The page's stream becomes the form's, its compression kept.
        const QByteArray stream = source.body(contents);
        // The stream data starts after "stream" and its line break, and the dictionary before it
        // gives the length and filter.
        const qsizetype dataAt = stream.indexOf("stream\n") + 7;
        const QByteArray dictionary = stream.left(dataAt);
        static const QRegularExpression lengthRef(u"/Length (\\d+)( 0 R)?"_s);
        const QRegularExpressionMatch length = lengthRef.match(QString::fromLatin1(dictionary));
        // The length may be given directly or as a reference to an object that holds the number.
        qsizetype size = length.captured(1).toLongLong();
        if (!length.captured(2).isEmpty())
            size = source.body(int(size)).trimmed().toLongLong();
        // The bounding box is the whole paper. The drawing was made on a page of the same size, so
        // it lands where it would have there.
        const QSizeF paper = m_page.fullRect(QPageLayout::Point).size();
        const int form = m_out.reserve();
        QByteArray head = "/Type/XObject/Subtype/Form/BBox[0 0 " +
                          QByteArray::number(paper.width()) + ' ' +
                          QByteArray::number(paper.height()) + "]/Resources " +
                          QByteArray::number(newResources) + " 0 R";
        // The data is copied without being decompressed, so its filter is carried over.
        if (dictionary.contains("/FlateDecode"))
            head += "/Filter/FlateDecode";
        m_out.stream(form, head, stream.mid(dataAt, size));
        return form;
    }

    // Copies an object and all it refers to under new numbers; returns its new number.
    int copy(const Source &source, int object, std::map<int, int> &renumbered)
    {
        // A copied object is never copied twice. Its number is reserved and recorded before its
        // references are followed, so a chain that leads back to it finds that number instead of
        // recursing.
        if (const auto it = renumbered.find(object); it != renumbered.end())
            return it->second;
        const int number = m_out.reserve();
        renumbered[object] = number;
        const QByteArray body = source.body(object);
        // Only the dictionary's references are rewritten. Stream data is copied byte for byte,
        // because the pattern could match inside binary data.
        const qsizetype dataAt = body.indexOf("stream\n");
        const QByteArray dictionary = dataAt < 0 ? body : body.left(dataAt);
        static const QRegularExpression reference(u"(\\d+) 0 R"_s);
        QByteArray rewritten;
        qsizetype last = 0;
        const QString text = QString::fromLatin1(dictionary);
        auto matches = reference.globalMatch(text);
        std::vector<std::pair<QRegularExpressionMatch, int>> found;
        // Every object referred to is copied and written completely before this one begins. This
        // matters because PdfOut writes one object at a time.
        while (matches.hasNext()) {
            const QRegularExpressionMatch m = matches.next();
            found.emplace_back(m, copy(source, m.captured(1).toInt(), renumbered));
        }
        for (const auto &[m, target] : found) {
            // Splices the text between matches with the new numbers. A dictionary with no
            // references comes through unchanged.
            rewritten += dictionary.mid(last, m.capturedStart() - last);
            rewritten += QByteArray::number(target) + " 0 R";
            last = m.capturedEnd();
        }
        rewritten += dictionary.mid(last);
        m_out.begin(number);
        m_out.write(rewritten);
        if (dataAt >= 0)
            m_out.write(body.mid(dataAt));
        m_out.end();
        return number;
    }

    PdfOut &m_out;
    QPageLayout m_page;
    double m_scale;
};

// A text as the page painter drew it before pages were written directly: Qt's font and shaping.
void paintShapedText(QPainter &painter, const Item &it)
{
    QFont font = plainFont(it.bold);
    // Qt's font takes points, while the item's size is in the device's units at its logical
    // resolution. On the 72-dot form writer these are the same.
    font.setPointSizeF(it.size * 72.0 / painter.device()->logicalDpiY());
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(font, painter.device());
    // When paintShortenedTotal draws the text itself, nothing more is drawn here.
    if (paintShortenedTotal(painter, it, metrics))
        return;
    // Otherwise Qt's own right-side elision fits the text, and Qt shapes and aligns it within the
    // place.
    const QString text = metrics.elidedText(it.text, Qt::ElideRight, it.rect.width());
    const int align = Qt::AlignVCenter | (it.right    ? Qt::AlignRight
                                          : it.center ? Qt::AlignHCenter
                                                      : Qt::AlignLeft);
    painter.drawText(it.rect, align | Qt::TextSingleLine, text);
}

// A PDF text string in UTF-16 with a byte-order mark. For example, "Aă" becomes <FEFF00410103>.
QByteArray utf16Hex(const QString &text)
{
    QByteArray out = "<FEFF";
    for (const QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

// Embeds one face's subset as a composite font whose character codes are the glyph numbers.
void writeFont(PdfOut &out, int fontObject, const Face &face, const Usage &usage, char tag)
{
    // The font dictionary refers to four further objects, so their numbers are reserved up front
    // and the objects are written one after another.
    const int descendant = out.reserve(), descriptor = out.reserve(), file = out.reserve(),
              toUnicode = out.reserve();
    // The subset prefix and the tag keep the regular and bold subsets apart by name.
    const QByteArray name = QByteArray("RVSUB") + tag + '+' + face.postscriptName.toLatin1();
    out.begin(fontObject);
    out.write("<</Type/Font/Subtype/Type0/BaseFont/" + name +
              "/Encoding/Identity-H/DescendantFonts[" + QByteArray::number(descendant) +
              " 0 R]/ToUnicode " + QByteArray::number(toUnicode) + " 0 R>>");
    out.end();

    // Runs of consecutive used glyphs share one entry: a start number followed by the widths.
    // Glyphs 3, 4, 5 and 9 give "[3[w3 w4 w5 ]\n9[w9 ]\n]". Unused glyphs are never drawn, so they
    // need no width.
    QByteArray widths = "[";
    for (int g = 0; g < face.glyphCount; ++g) {
        if (!usage.used[std::size_t(g)])
            continue;
        if (g == 0 || !usage.used[std::size_t(g - 1)])
            widths += QByteArray::number(g) + '[';
        widths += QByteArray::number(face.writtenWidth(g)) + ' ';
        if (g + 1 >= face.glyphCount || !usage.used[std::size_t(g + 1)])
            widths += "]\n";
    }
    widths += ']';
    out.begin(descendant);
    out.write("<</Type/Font/Subtype/CIDFontType2/BaseFont/" + name +
              "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor " +
              QByteArray::number(descriptor) + " 0 R/CIDToGIDMap/Identity/W" + widths + ">>");
    out.end();

    const QByteArray head = face.raw.fontTable("head");
    // Exact to the font's units: a reader places a word's box by these.
    auto em = [&](double value) {
        QByteArray text;
        appendNumber(text, value * 1000, 6);
        return text;
    };
    // Reads a signed value from head and converts it to thousandths of an em. The bounding box is
    // the four values from byte 36 on.
    auto headEm = [&](qsizetype at) {
        return em(double(qint16(be16(head, at))) / face.unitsPerEm);
    };
    out.begin(descriptor);
    // Flag 32 marks the font as nonsymbolic. CapHeight reuses the ascent.
    out.write("<</Type/FontDescriptor/FontName/" + name + "/Flags 32/FontBBox[" + headEm(36) + ' ' +
              headEm(38) + ' ' + headEm(40) + ' ' + headEm(42) + "]/ItalicAngle 0/Ascent " +
              em(face.ascent) + "/Descent " + em(-face.descent) + "/CapHeight " + em(face.ascent) +
              "/StemV 80/FontFile2 " + QByteArray::number(file) + " 0 R>>");
    out.end();

    const QByteArray subset = face.subset(usage.used);
    // /Length1 is the subset's size before compression.
    out.stream(file, "/Length1 " + QByteArray::number(subset.size()) + "/Filter/FlateDecode",
               deflated(subset.constData(), subset.size(), 6));

    QByteArray cmap = "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                      "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
    std::vector<int> mapped;
    // Glyphs drawn with no known character, such as glyph 0, are left out of the map.
    for (int g = 0; g < face.glyphCount; ++g)
        if (usage.used[std::size_t(g)] && usage.character[std::size_t(g)])
            mapped.push_back(g);
    // Entries are written in blocks of at most 100, the most one bfchar block may hold.
    for (std::size_t i = 0; i < mapped.size(); i += 100) {
        const std::size_t n = std::min<std::size_t>(100, mapped.size() - i);
        cmap += QByteArray::number(qsizetype(n)) + " beginbfchar\n";
        for (std::size_t k = i; k < i + n; ++k) {
            const int g = mapped[k];
            cmap += '<' + QByteArray::number(g, 16).rightJustified(4, '0') + "><" +
                    QByteArray::number(usage.character[std::size_t(g)], 16).rightJustified(4, '0') +
                    ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
    out.stream(toUnicode, "/Filter/FlateDecode", deflated(cmap.constData(), cmap.size(), 6));
}

// Pages handed to the encoding thread and back, in order, with no more than a few in hand.
class Pipeline
{
public:
    explicit Pipeline(PageEncoder &encoder) : m_encoder(encoder)
    {
        // The thread starts at once and waits for the first job.
        m_thread = std::thread([this] { work(); });
    }
    // Joining here means that if writePdf throws, the thread has finished before the encoder and
    // the queues it uses are destroyed.
    ~Pipeline() { stop(); }

    void push(PageJob job)
    {
        std::unique_lock lock(m_mutex);
        // Blocks while four jobs wait, which keeps no more than a few pages' items in memory. A
        // failure on the thread ends the wait so it can be thrown here.
        m_changed.wait(lock, [&] { return m_jobs.size() < kInHand || m_failed; });
        rethrow();
        m_jobs.push_back(std::move(job));
        m_changed.notify_all();
    }
    // The next page's stream, waiting for it when asked to.
    bool pop(QByteArray &stream, bool wait)
    {
        std::unique_lock lock(m_mutex);
        // Without waiting, pop only takes streams that are already finished, letting the caller
        // lay out the next page while earlier ones encode.
        if (wait)
            m_changed.wait(lock, [&] { return !m_done.empty() || m_failed; });
        rethrow();
        if (m_done.empty())
            return false;
        stream = std::move(m_done.front());
        m_done.pop_front();
        // Taking a stream may free room a push is waiting for.
        m_changed.notify_all();
        return true;
    }
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            // The thread still encodes every job already queued and returns only once the queue is
            // empty.
            m_stopping = true;
            m_changed.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    static constexpr std::size_t kInHand = 4;

    void rethrow()
    {
        // The failure is handed over once. m_failed stays set, so later waits do not block on a
        // thread that has ended.
        if (m_failure)
            std::rethrow_exception(std::exchange(m_failure, nullptr));
    }

    void work()
    {
        for (;;) {
            PageJob job;
            {
                std::unique_lock lock(m_mutex);
                // Jobs are taken strictly from the front, so streams come out in the order the
                // pages were pushed.
                m_changed.wait(lock, [&] { return !m_jobs.empty() || m_stopping; });
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            QByteArray stream;
            try {
                // Encoding runs outside the lock, so the caller can push and pop meanwhile.
                stream = m_encoder.encode(job);
            } catch (...) {
                std::lock_guard lock(m_mutex);
                // The thread stops at its first failure, and the exception is thrown on the
                // caller's thread by the next push or pop.
                m_failure = std::current_exception();
                m_failed = true;
                m_changed.notify_all();
                return;
            }
            std::lock_guard lock(m_mutex);
            m_done.push_back(std::move(stream));
            m_changed.notify_all();
        }
    }

    PageEncoder &m_encoder;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<PageJob> m_jobs;
    std::deque<QByteArray> m_done;
    bool m_stopping = false;
    bool m_failed = false;
    std::exception_ptr m_failure;
};

// Gives memory the process freed back to the system: what reading the rows and the second
// thread's work left free is kept by the allocator, in pieces the writer's own needs cannot reuse.
void returnFreedMemory()
{
#if defined(__GLIBC__)
    // glibc only; on other libraries this does nothing.
    malloc_trim(0);
#endif
}

} // namespace

void writePdf(Report &report, OutputFile &file)
{
    // The faces are read once and shared, by reference, by the measurer, the encoder and the font
    // writers.
    const Face regular(false), bold(true);
    Layout &layout = report.layout();
    // An empty report still gets one page.
    const int pages = std::max(1, layout.pageCount());
    returnFreedMemory();
    // No margins: the laid-out page itself is scaled onto the whole sheet.
    const QPageLayout page(QPageSize(QPageSize::A4),
                           report.definition().landscape ? QPageLayout::Landscape
                                                         : QPageLayout::Portrait,
                           QMarginsF(0, 0, 0, 0));
    const QSizeF paper = page.fullRect(QPageLayout::Point).size();
    const QSizeF laidOut = layout.pageSize();
    // The laid-out page is fitted to the paper while keeping its proportions. A page of 800 by
    // 1100 on paper 595 by 842 wide gets min(0.744, 0.765) = 0.744.
    const double scale =
        std::min(paper.width() / laidOut.width(), paper.height() / laidOut.height());

    // Two objects a page, and a few more for the fonts and the forms.
    PdfOut out(file, std::size_t(pages) * 2 + 64);
    out.write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    // Reserved first, so these objects are numbered 1 to 6. Their content is written later, once
    // it is known.
    const int catalog = out.reserve(), tree = out.reserve(), info = out.reserve(),
              font1 = out.reserve(), font2 = out.reserve(), resources = out.reserve();
    const QByteArray fonts = "/Font<</F1 " + QByteArray::number(font1) + " 0 R/F2 " +
                             QByteArray::number(font2) + " 0 R>>";
    // The resources shared by every page that has no forms.
    out.begin(resources);
    out.write("<<" + fonts + ">>");
    out.end();
    const QByteArray pageHead = "<</Type/Page/Parent " + QByteArray::number(tree) +
                                " 0 R/MediaBox[0 0 " + QByteArray::number(paper.width()) + ' ' +
                                QByteArray::number(paper.height()) + "]/Contents ";

    auto encoder = std::make_unique<PageEncoder>(regular, bold, scale, paper.height());
    FormImporter forms(out, page, scale);
    std::vector<int> kids;
    kids.reserve(std::size_t(pages));
    // A page's streams and form lists are both kept in page order, so the front of this queue
    // always belongs to the next stream popped.
    std::deque<QByteArray> formsOfPage; // the resources of pages still encoding, in order
    auto measurer = std::make_unique<Measurer>(regular, bold);
    {
        Pipeline pipeline(*encoder);
        // Runs on this thread only, as does everything else that writes to out. The contents and
        // page objects are reserved only as the stream arrives.
        auto writePage = [&](const QByteArray &stream) {
            const int contents = out.reserve(), pageObject = out.reserve();
            out.stream(contents, "/Filter/FlateDecode", stream);
            out.begin(pageObject);
            QByteArray head = pageHead + QByteArray::number(contents) + " 0 R/Resources ";
            const QByteArray xobjects = std::move(formsOfPage.front());
            formsOfPage.pop_front();
            if (xobjects.isEmpty())
                head += QByteArray::number(resources) + " 0 R>>";
            else
                head += "<<" + fonts + "/XObject<<" + xobjects + ">>>>>>";
            out.write(head);
            out.end();
            kids.push_back(pageObject);
        };
        for (int p = 0; p < pages; ++p) {
            PageJob job;
            job.items = layout.pageItems(p);
            job.forms.assign(job.items.size(), -1);
            QByteArray xobjects;
            for (std::size_t i = 0; i < job.items.size(); ++i) {
                const Item &it = job.items[i];
                // Charts are drawn by Qt into forms, and their objects are written now, before
                // their page's stream.
                if (it.kind == Item::Kind::Chart && it.chart) {
                    job.forms[i] = forms.draw(
                        [&](QPainter &painter) { paintChart(painter, it.rect, *it.chart); });
                    // A chart takes a while to draw: a window waiting may repaint meanwhile.
                    report.callProgressHook();
                } else if (it.kind == Item::Kind::Text && !it.text.isEmpty() &&
                           (!(it.bold ? bold : regular).isPlain(it.text) ||
                            (it.band == Band::Type::GroupFooter && !it.right &&
                             it.text.size() * it.size * 0.45 > it.rect.width()))) {
                    // A group total's label that may not fit is shortened in its middle by Qt.
                    job.forms[i] =
                        forms.draw([&](QPainter &painter) { paintShapedText(painter, it); });
                } else {
                    // Only texts that this encoder will draw are measured. Texts placed as forms
                    // are skipped by the encoder, so their sizes are never looked up.
                    if (it.kind == Item::Kind::Text)
                        measurer->need(it.text, it.size, it.bold, job.newSizes, job.measured);
                    continue;
                }
                // The name /X followed by the form's object number, which is the same name the
                // encoder's Do operator uses.
                xobjects += "/X" + QByteArray::number(job.forms[i]) + ' ' +
                            QByteArray::number(job.forms[i]) + " 0 R";
            }
            formsOfPage.push_back(xobjects);
            // This may block while four pages are waiting. Then every finished stream is written
            // without waiting.
            pipeline.push(std::move(job));
            QByteArray stream;
            while (pipeline.pop(stream, false))
                writePage(stream);
        }
        QByteArray stream;
        // Waits for the pages still being encoded, until each has been written.
        while (kids.size() < std::size_t(pages) && pipeline.pop(stream, true))
            writePage(stream);
    }

    // The measures go before the fonts are cut, which is when the process holds the most.
    measurer.reset();
    // The pipeline has been joined at the end of the block above, so reading the encoder's usage
    // here is safe from the other thread.
    const Usage usage[2] = {encoder->usage(0), encoder->usage(1)};
    encoder.reset();
    returnFreedMemory();
    // Fonts are written after all pages, because their subsets, widths and Unicode maps cover
    // every glyph any page drew.
    writeFont(out, font1, regular, usage[0], 'A');
    writeFont(out, font2, bold, usage[1], 'B');
    out.begin(tree);
    out.write("<</Type/Pages/Count " + QByteArray::number(qsizetype(kids.size())) + "/Kids[");
    // The list goes out as it is made: a year holds tens of thousands of pages.
    QByteArray kid;
    // One reused buffer per child reference, so the list is written out without being built whole
    // first.
    for (const int k : kids) {
        kid.setNum(k);
        kid += " 0 R\n";
        out.write(kid);
    }
    out.write("]>>");
    out.end();
    out.begin(catalog);
    out.write("<</Type/Catalog/Pages " + QByteArray::number(tree) + " 0 R>>");
    out.end();
    out.begin(info);
    // The creation date is in UTC, marked by Z.
    out.write("<</Title" + utf16Hex(report.title()) + "/Creator" + utf16Hex(u"Rapoarte Vanzari"_s) +
              "/Producer" + utf16Hex(u"Rapoarte Vanzari"_s) + "/CreationDate(D:" +
              QDateTime::currentDateTimeUtc().toString(u"yyyyMMddHHmmss"_s).toLatin1() + "Z)>>");
    out.end();
    out.finish(catalog, info);
}

void writeMatrixPdf(Report &summary, const Matrix &matrix, MatrixFigure figure, OutputFile &file)
{
    const MatrixSheet sheet = layoutMatrixSheet(summary, matrix, figure);
    // Qt's PDF writer writes straight onto the output file's device, in points at 72 dots per
    // inch.
    QPdfWriter writer(&file.device());
    writer.setResolution(72);
    writer.setCreator(u"raport-vanzari"_s);
    writer.setPageLayout(QPageLayout(
        QPageSize(QPageSize::A4), sheet.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(0, 0, 0, 0)));
    QPainter painter(&writer);
    for (std::size_t p = 0; p < sheet.pages.size(); ++p) {
        // Each page after the first starts a new sheet; the painter keeps drawing on the same
        // writer.
        if (p > 0)
            writer.newPage();
        paintMatrixPage(painter, sheet, matrix, p);
    }
    // Ending the painter finishes the PDF on the device; committing the file is left to the
    // caller.
    painter.end();
}

} // namespace exports
