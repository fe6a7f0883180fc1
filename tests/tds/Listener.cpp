// rv-tds-listener --port P --db FILE --user U --password W [options]
// A stand-in for SQL Server where none can run: it speaks TDS 7.4 on 127.0.0.1 and runs the
// statements it is sent on a SQLite copy of the host's tables, translated by the module's own
// T-SQL dialect. It prints "port N" once it listens (--port 0 picks a free port) and runs until
// it is stopped; on SIGTERM or SIGINT it prints "cpu SECONDS", its own processor time.
//
// Options:
//   --code-page 1252|1250     the database collation's code page (1252)
//   --deny TABLE[,TABLE...]   tables the login may not read (error 229)
//   --delay-ms N              wait N ms before answering a statement
//   --delay-match TEXT        only statements holding TEXT wait
//   --require-encryption      ask the client for encryption, which this listener cannot give
//   --log FILE                one line per login, statement, attention and error

#include "CodePage.h"

#include "db/Error.h"
#include "db/SqliteDialect.h"

#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Settings from the command line, filled once by parseOptions before any session thread starts and
// only read afterwards.
struct Options
{
    // 0 lets the system choose a free port, which main reads back and prints.
    int port = 0;
    QString database;
    QString user;
    QString password;
    int codePage = 1252;
    // Table names compared case-insensitively by the authorizer; a read of any of them fails with
    // error 229.
    QStringList deny;
    int delayMs = 0;
    // Empty means every statement waits when delayMs is positive; otherwise only a batch whose
    // text contains this waits.
    QString delayMatch;
    bool requireEncryption = false;
    QString log;
};

Options g_options;
// Set once in main to a function-local static, so it stays valid for detached session threads
// until the process exits.
const tds::CodePage *g_codePage = nullptr;
// Sessions run on their own threads, so each log line is written under this lock and lines never
// interleave.
std::mutex g_logMutex;
FILE *g_log = nullptr;

// Flushes after each line, so the file holds every event as soon as it happens; without --log
// nothing is written.
void logLine(const QString &line)
{
    if (!g_log)
        return;
    std::lock_guard lock(g_logMutex);
    std::fputs(line.toUtf8().constData(), g_log);
    std::fputc('\n', g_log);
    std::fflush(g_log);
}

// Packet types this listener reads (batch, RPC, attention, login, prelogin) and the one it sends
// (reply).
enum : unsigned char {
    kPacketSqlBatch = 1,
    kPacketRpc = 3,
    kPacketReply = 4,
    kPacketAttention = 6,
    kPacketLogin7 = 16,
    kPacketPrelogin = 18,
};

// Token bytes that open each part of a reply message.
enum : unsigned char {
    kTokenColMetadata = 0x81,
    kTokenError = 0xAA,
    kTokenInfo = 0xAB,
    kTokenLoginAck = 0xAD,
    kTokenRow = 0xD1,
    kTokenEnvChange = 0xE3,
    kTokenDone = 0xFD,
};

// Status bits of a DONE token: an error, a valid row count, or the acknowledgement of an
// attention.
enum : std::uint16_t {
    kDoneFinal = 0x00,
    kDoneError = 0x02,
    kDoneCount = 0x10,
    kDoneAttention = 0x20,
};

// The command value a DONE token carries after a SELECT's rows.
constexpr std::uint16_t kCommandSelect = 0xC1;

// SQL Server's types as a column of the host's tables has them, and the types of computed values.
enum class Kind {
    TinyInt,
    SmallInt,
    Int,
    BigInt,
    Bit,
    Decimal,
    Float,
    DateTime,
    VarChar,
    NVarChar
};

// A column's reported type; length counts characters, so an NVarChar of 100 is announced as 200
// bytes.
struct ColumnType
{
    Kind kind;
    int length = 0; // characters of a text column
};

// The host's columns by name; the same name has the same type in every table that holds it.
bool hostColumnType(const QString &table, const QString &column, ColumnType &type)
{
    struct Entry
    {
        const char *name;
        ColumnType type;
    };
    // Text lengths become the maximum announced in the column description, and writeRow cuts a
    // longer value to it.
    static const Entry entries[] = {
        {"An", {Kind::SmallInt}},
        {"ID", {Kind::Int}},
        {"Data", {Kind::DateTime}},
        {"Data Documentului", {Kind::DateTime}},
        {"Data Platii", {Kind::DateTime}},
        {"EUR", {Kind::Decimal}},
        {"USD", {Kind::Decimal}},
        {"GBP", {Kind::Decimal}},
        {"Bucati La Bax", {Kind::Decimal}},
        {"Cantitatea", {Kind::Decimal}},
        {"Pret", {Kind::Decimal}},
        {"Discount", {Kind::Decimal}},
        {"TVA", {Kind::Decimal}},
        {"Curs Valutar", {Kind::Decimal}},
        {"Validat", {Kind::Bit}},
        {"Inactiv", {Kind::Bit}},
        {"Grupa Produs", {Kind::VarChar, 20}},
        {"Subgrupa Produs", {Kind::VarChar, 20}},
        {"Tip Produs", {Kind::VarChar, 20}},
        {"Cod Produs", {Kind::VarChar, 20}},
        {"Tip Client", {Kind::VarChar, 20}},
        {"Categorie Client", {Kind::VarChar, 20}},
        {"Magazin", {Kind::VarChar, 20}},
        {"Client", {Kind::VarChar, 20}},
        {"Furnizor", {Kind::VarChar, 20}},
        {"p", {Kind::VarChar, 10}},
        {"Tip Valuta", {Kind::VarChar, 3}},
        {"Descriere", {Kind::NVarChar, 100}},
        {"Denumire", {Kind::NVarChar, 100}},
        {"Denumire Agent", {Kind::NVarChar, 100}},
        {"Denumire Depozit", {Kind::NVarChar, 100}},
        {"Denumire Produs", {Kind::NVarChar, 150}},
        {"Denumire Magazin", {Kind::NVarChar, 150}},
        {"Fel", {Kind::TinyInt}},
        {"EC", {Kind::SmallInt}},
        {"Agent", {Kind::Int}},
        {"Depozit", {Kind::Int}},
        {"Document", {Kind::Int}},
    };
    // In the rate table, the column named like the table is a currency's rate too; An's one
    // column is the year.
    Q_UNUSED(table);
    // Only the column name decides, compared case-insensitively; the first matching entry wins,
    // and an unlisted name returns false so runStatement infers the type from values.
    for (const Entry &e : entries)
        if (column.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0) {
            type = e.type;
            return true;
        }
    return false;
}

// A TDS message assembled into packets of the negotiated size, sent as each one fills.
class Writer
{
public:
    // Bytes accumulate in m_buffer; sendFull pushes whole packets during a long reply and finish
    // closes the message, so callers write tokens freely and choose only when to flush.
    explicit Writer(int fd) : m_fd(fd) {}
    // Takes effect for the next packet; login calls it only after its own reply has gone out.
    void setPacketSize(std::size_t size) { m_packetSize = size; }
    void setType(unsigned char type) { m_type = type; }

    // u16, u32 and u64 write least significant byte first.
    void u8(unsigned v) { m_buffer.push_back(char(v)); }
    void u16(unsigned v)
    {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            u8((v >> (8 * i)) & 0xFF);
    }
    void u64(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            u8(unsigned((v >> (8 * i)) & 0xFF));
    }
    void bytes(const void *data, std::size_t n)
    {
        m_buffer.append(static_cast<const char *>(data), n);
    }
    // UTF-16 code units as Qt stores them, two bytes each, with no length prefix.
    void ucs2(const QString &text) { bytes(text.utf16(), std::size_t(text.size()) * 2); }
    // A one-byte count of UTF-16 units, not bytes, then the text.
    void bVarchar(const QString &text)
    {
        u8(unsigned(text.size()));
        ucs2(text);
    }
    // A two-byte count of UTF-16 units, then the text.
    void usVarchar(const QString &text)
    {
        u16(unsigned(text.size()));
        ucs2(text);
    }

    // Sends every whole packet the buffer holds, keeping the rest for later.
    bool sendFull()
    {
        // With the default 4096 each packet carries 4088 bytes: a 10000-byte buffer sends two
        // packets (8176 bytes) and keeps 1824. The strict comparison holds back a buffer of
        // exactly 4088, so finish can still mark it as the last packet.
        const std::size_t payload = m_packetSize - 8;
        std::size_t at = 0;
        while (m_buffer.size() - at > payload) {
            if (!sendPacket(m_buffer.data() + at, payload, false))
                return false;
            at += payload;
        }
        m_buffer.erase(0, at);
        return true;
    }
    // Sends the rest as the message's last packet.
    bool finish()
    {
        if (!sendFull())
            return false;
        // An empty buffer still goes out as a header-only last packet, which ends the message for
        // the client.
        const bool ok = sendPacket(m_buffer.data(), m_buffer.size(), true);
        m_buffer.clear();
        // Each message numbers its packets from 1 again.
        m_packetId = 1;
        return ok;
    }
    std::size_t buffered() const { return m_buffer.size(); }

private:
    bool sendPacket(const char *data, std::size_t n, bool last)
    {
        char header[8];
        const std::size_t length = n + 8;
        header[0] = char(m_type);
        // Bit 1 of the status marks the message's last packet; readPacket tests the same bit.
        header[1] = last ? 1 : 0;
        // The length counts the header too and is written most significant byte first, unlike the
        // payload's integers.
        header[2] = char((length >> 8) & 0xFF);
        header[3] = char(length & 0xFF);
        header[4] = 0;
        header[5] = 0x33;
        // Wraps after 255, since the counter is an unsigned char.
        header[6] = char(m_packetId++);
        header[7] = 0;
        // The header waits for its payload, so that a packet goes out as one segment.
        return sendAll(header, 8, MSG_MORE) && sendAll(data, n, 0);
    }
    bool sendAll(const char *data, std::size_t n, int flags)
    {
        while (n > 0) {
            // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising
            // SIGPIPE, which would end the whole listener; the session then ends on the false
            // result.
            const ssize_t sent = ::send(m_fd, data, n, MSG_NOSIGNAL | flags);
            if (sent <= 0) {
                // A send interrupted by a signal is retried; zero or any other failure means the
                // peer is gone.
                if (sent < 0 && errno == EINTR)
                    continue;
                return false;
            }
            data += sent;
            n -= std::size_t(sent);
        }
        return true;
    }

    int m_fd;
    std::size_t m_packetSize = 4096;
    unsigned char m_type = kPacketReply;
    unsigned char m_packetId = 1;
    std::string m_buffer;
};

// Reads exactly n bytes, retrying after EINTR; false on end of stream or error.
bool recvAll(int fd, char *data, std::size_t n)
{
    while (n > 0) {
        const ssize_t got = ::recv(fd, data, n, 0);
        if (got <= 0) {
            if (got < 0 && errno == EINTR)
                continue;
            return false;
        }
        data += got;
        n -= std::size_t(got);
    }
    return true;
}

// One packet: its type and payload; false when the client has gone.
bool readPacket(int fd, unsigned char &type, bool &last, std::string &payload)
{
    char header[8];
    if (!recvAll(fd, header, 8))
        return false;
    type = static_cast<unsigned char>(header[0]);
    last = (header[1] & 1) != 0;
    // Length includes the 8-byte header and arrives most significant byte first; anything below 8
    // is malformed and ends the session.
    const std::size_t length = (std::size_t(static_cast<unsigned char>(header[2])) << 8) |
                               static_cast<unsigned char>(header[3]);
    if (length < 8)
        return false;
    // Appends to payload, so readMessage joins the packets of one message in order.
    const std::size_t old = payload.size();
    payload.resize(old + length - 8);
    return recvAll(fd, payload.data() + old, length - 8);
}

// A whole message, its packets joined.
bool readMessage(int fd, unsigned char &type, std::string &payload)
{
    payload.clear();
    bool last = false;
    do {
        // The type kept is that of the last packet read.
        if (!readPacket(fd, type, last, payload))
            return false;
    } while (!last);
    return true;
}

// Returns 0 when the two bytes lie past the end, so a bad offset reads as zero instead of
// overrunning.
std::uint16_t le16(const std::string &b, std::size_t at)
{
    if (at + 2 > b.size())
        return 0;
    return std::uint16_t(static_cast<unsigned char>(b[at]) |
                         (static_cast<unsigned char>(b[at + 1]) << 8));
}

// Built from two le16 reads, so each half is 0 when it lies past the end.
std::uint32_t le32(const std::string &b, std::size_t at)
{
    return std::uint32_t(le16(b, at)) | (std::uint32_t(le16(b, at + 2)) << 16);
}

QString ucs2At(const std::string &b, std::size_t offset, std::size_t chars)
{
    // A range that overruns the buffer gives an empty string.
    if (offset + chars * 2 > b.size())
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(b.data() + offset),
                              qsizetype(chars));
}

// A value read from SQLite and held until the columns' types are known.
struct Value
{
    // SQLite's storage class of the value; readRow copies an integer into real as well and keeps a
    // blob as text.
    int type = SQLITE_NULL;
    std::int64_t integer = 0;
    double real = 0;
    QString text;
};

// One client connection on its own thread: prelogin, then login, then a loop answering batches,
// RPCs and attentions until the client leaves or a write fails. Owns the socket and the read-only
// SQLite handle, both released by the destructor.
class Session
{
public:
    explicit Session(int fd) : m_fd(fd), m_out(fd) {}
    ~Session()
    {
        if (m_db)
            sqlite3_close(m_db);
        ::close(m_fd);
    }

    void run()
    {
        unsigned char type = 0;
        std::string payload;
        // Any other first packet, or a prelogin reply that fails or demands encryption, closes the
        // connection without a login.
        if (!readMessage(m_fd, type, payload) || type != kPacketPrelogin || !prelogin(payload))
            return;
        if (!readMessage(m_fd, type, payload))
            return;
        if (type != kPacketLogin7) {
            logLine(QStringLiteral("refused: packet %1 where a login was due").arg(type));
            return;
        }
        if (!login(payload))
            return;
        // Messages are answered one at a time in arrival order; an unknown packet type is only
        // logged and gets no reply.
        while (readMessage(m_fd, type, payload)) {
            bool ok = true;
            if (type == kPacketSqlBatch)
                ok = batch(payload);
            else if (type == kPacketAttention)
                ok = answerAttention();
            else if (type == kPacketRpc)
                ok = rpc(payload);
            else
                logLine(QStringLiteral("ignored: packet %1").arg(type));
            // A failed write or a vanished client ends the session, and the destructor then closes
            // the database and the socket.
            if (!ok)
                return;
        }
    }

private:
    bool prelogin(const std::string &payload)
    {
        unsigned char clientEncryption = 2;
        // Each option entry is five bytes: token, two-byte big-endian offset, two-byte length; the
        // table ends at 0xFF. Token 1 is encryption, whose byte is read at its offset; without it,
        // 2 is assumed.
        for (std::size_t at = 0; at + 5 <= payload.size() && payload[at] != char(0xFF); at += 5) {
            const unsigned char token = static_cast<unsigned char>(payload[at]);
            const std::size_t offset =
                (std::size_t(static_cast<unsigned char>(payload[at + 1])) << 8) |
                static_cast<unsigned char>(payload[at + 2]);
            if (token == 1 && offset < payload.size())
                clientEncryption = static_cast<unsigned char>(payload[offset]);
        }
        // 0 off, 1 on, 2 not supported, 3 required.
        const unsigned char answer = g_options.requireEncryption ? 3 : 2;
        // Logged so a refusal can be traced to the client's own request; the answer stays 2 unless
        // --require-encryption was given.
        if (clientEncryption == 1 || clientEncryption == 3)
            logLine(QStringLiteral("prelogin: the client asks for encryption"));
        Writer &w = m_out;
        w.setType(kPacketReply);
        // Pairs of option token and data length; the data of the five entries follow the table in
        // this order.
        const unsigned char options[][2] = {{0, 6}, {1, 1}, {2, 1}, {3, 0}, {4, 1}};
        // Data start after five 5-byte entries and the 0xFF terminator, at offset 26; the entries
        // then point at 26, 32, 33, 34 and 34, the fourth carrying no data.
        std::size_t offset = std::size(options) * 5 + 1;
        for (const auto &o : options) {
            w.u8(o[0]);
            w.u8(unsigned(offset >> 8));
            w.u8(unsigned(offset & 0xFF));
            w.u8(0);
            w.u8(o[1]);
            offset += o[1];
        }
        w.u8(0xFF);
        const unsigned char version[] = {16, 0, 0x07, 0xD0, 0, 0};
        w.bytes(version, sizeof version);
        // The encryption answer, then one empty-instance byte and MARS off; the zero-length entry
        // adds nothing.
        w.u8(answer);
        w.u8(0); // instance
        w.u8(0); // MARS off
        if (!w.finish())
            return false;
        // Returning false after the reply has been sent closes the connection once the client has
        // read the demand.
        if (g_options.requireEncryption) {
            // A client that goes on begins a TLS handshake, which this listener cannot answer.
            logLine(QStringLiteral("refused: encryption required and none is possible here"));
            return false;
        }
        return true;
    }

    void info(unsigned char token, std::uint32_t number, unsigned char state,
              unsigned char severity, const QString &message)
    {
        const QString server = QStringLiteral("rv-tds-listener");
        Writer &w = m_out;
        w.u8(token);
        w.u16(unsigned(4 + 1 + 1 + 2 + message.size() * 2 + 1 + server.size() * 2 + 1 + 4));
        w.u32(number);
        w.u8(state);
        w.u8(severity);
        w.usVarchar(message);
        w.bVarchar(server);
        w.bVarchar(QString());
        w.u32(1);
    }

    // Status, the command reported on and an 8-byte row count, which the client treats as valid
    // only with kDoneCount set.
    void done(std::uint16_t status, std::uint16_t command, std::uint64_t rows)
    {
        m_out.u8(kTokenDone);
        m_out.u16(status);
        m_out.u16(command);
        m_out.u64(rows);
    }

    void envChange(unsigned char type, const QString &now, const QString &before)
    {
        m_out.u8(kTokenEnvChange);
        // Body length: the change type, then the new and old values, each with a one-byte length
        // and two bytes a character.
        m_out.u16(unsigned(1 + 1 + now.size() * 2 + 1 + before.size() * 2));
        m_out.u8(type);
        m_out.bVarchar(now);
        m_out.bVarchar(before);
    }

    bool login(const std::string &p)
    {
        // A shorter message cannot hold the fixed part whose offsets are read below.
        if (p.size() < 94)
            return false;
        // The packet size the client asks for, applied only once the login reply has gone.
        const std::uint32_t packetSize = le32(p, 8);
        // Each variable field is found through a 2-byte offset and a 2-byte character count at a
        // fixed place in the fixed part.
        auto field = [&](std::size_t at) { return ucs2At(p, le16(p, at), le16(p, at + 2)); };
        const QString user = field(40);
        QString password;
        {
            // The password bytes arrive scrambled; each is XORed with 0xA5 and has its nibbles
            // swapped back. The start is clamped to the payload's size, so a bad offset yields an
            // empty string rather than an exception.
            std::string raw = p.substr(std::min<std::size_t>(le16(p, 44), p.size()),
                                       std::size_t(le16(p, 46)) * 2);
            for (char &c : raw) {
                const unsigned char b = static_cast<unsigned char>(c) ^ 0xA5;
                c = char(((b & 0x0F) << 4) | (b >> 4));
            }
            password = QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.data()),
                                          qsizetype(raw.size() / 2));
        }
        m_database = field(68);
        // A login without a database name works in rapoarte, which the context message and error
        // texts then report.
        if (m_database.isEmpty())
            m_database = QStringLiteral("rapoarte");
        m_out.setType(kPacketReply);
        // Both must match exactly; a refusal logs only the user name and answers 18456 at severity
        // 14, and the database is never opened.
        if (user != g_options.user || password != g_options.password) {
            logLine(QStringLiteral("login refused: %1").arg(user));
            info(kTokenError, 18456, 1, 14,
                 QStringLiteral("Login failed for user '%1'.").arg(user));
            done(kDoneError, 0, 0);
            m_out.finish();
            return false;
        }
        // Opened read-only for each session, so no statement a client sends can change the file.
        if (sqlite3_open_v2(g_options.database.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY,
                            nullptr) != SQLITE_OK) {
            info(kTokenError, 4060, 1, 11,
                 QStringLiteral("Cannot open database \"%1\" requested by the login. The login "
                                "failed.")
                     .arg(m_database));
            done(kDoneError, 0, 0);
            m_out.finish();
            return false;
        }
        // Functions, authorizer and progress handler are installed before any statement is
        // prepared on this handle.
        db::registerTsqlFunctions(m_db);
        sqlite3_set_authorizer(m_db, &Session::authorize, this);
        // Every 20000 virtual-machine steps SQLite calls progress, which checks the socket for an
        // attention without blocking.
        sqlite3_progress_handler(m_db, 20000, &Session::progress, this);

        // Sizes outside 512..32767 fall back to 4096: a request of 8192 is kept, while 0 or 65536
        // becomes 4096.
        const std::size_t size = packetSize >= 512 && packetSize <= 32767 ? packetSize : 4096;
        envChange(1, m_database, QStringLiteral("master"));
        info(kTokenInfo, 5701, 2, 0,
             QStringLiteral("Changed database context to '%1'.").arg(m_database));
        // A collation change (type 7): new value of five bytes, empty old value, so the body is 1
        // + 1 + 5 + 1 bytes.
        const auto collation = g_codePage->collation();
        m_out.u8(kTokenEnvChange);
        m_out.u16(1 + 1 + 5 + 1);
        m_out.u8(7);
        m_out.u8(5);
        m_out.bytes(collation.data(), 5);
        m_out.u8(0);
        envChange(2, QStringLiteral("us_english"), QString());
        info(kTokenInfo, 5703, 1, 0, QStringLiteral("Changed language setting to us_english."));
        const QString program = QStringLiteral("Microsoft SQL Server");
        m_out.u8(kTokenLoginAck);
        m_out.u16(unsigned(1 + 4 + 1 + program.size() * 2 + 4));
        m_out.u8(1);
        const unsigned char version[] = {0x74, 0x00, 0x00, 0x04};
        m_out.bytes(version, 4);
        m_out.bVarchar(program);
        const unsigned char programVersion[] = {16, 0, 0x07, 0xD0};
        m_out.bytes(programVersion, 4);
        // Announced as both new and old size; the writer switches to it just after this reply.
        envChange(4, QString::number(size), QString::number(size));
        done(kDoneFinal, 0, 0);
        const bool ok = m_out.finish();
        // Set after finish, so the login reply itself went out at the default packet size.
        m_out.setPacketSize(size);
        logLine(QStringLiteral("login: %1").arg(user));
        return ok;
    }

    // An attention that arrives between statements is acknowledged with a DONE carrying the
    // attention bit.
    bool answerAttention()
    {
        logLine(QStringLiteral("attention"));
        m_out.setType(kPacketReply);
        done(kDoneAttention, 0, 0);
        return m_out.finish();
    }

    // True when the client has sent an attention since the statement began; reads it.
    bool attentionArrived()
    {
        // Latched until the next batch resets it, so repeated checks during one statement keep
        // stopping it.
        if (m_attention)
            return true;
        pollfd pfd{m_fd, POLLIN, 0};
        // A zero timeout never waits, so it can be called from the progress handler and between
        // row groups.
        if (::poll(&pfd, 1, 0) <= 0)
            return false;
        unsigned char type = 0;
        bool last = false;
        std::string payload;
        // A failed read means the client closed; both flags are set so the statement stops and
        // finishAttention ends the session without writing.
        if (!readPacket(m_fd, type, last, payload)) {
            m_gone = true;
            m_attention = true;
            return true;
        }
        // Any other packet read here is consumed and dropped.
        if (type == kPacketAttention) {
            m_attention = true;
            logLine(QStringLiteral("attention"));
        }
        return m_attention;
    }

    // A nonzero return makes SQLite interrupt the running step, which then fails, and runStatement
    // sees m_attention.
    static int progress(void *self)
    {
        return static_cast<Session *>(self)->attentionArrived() ? 1 : 0;
    }

    static int authorize(void *self, int action, const char *table, const char *, const char *,
                         const char *)
    {
        // Only reads of a named table are checked; every other action passes.
        if (action != SQLITE_READ || !table)
            return SQLITE_OK;
        auto *session = static_cast<Session *>(self);
        const QString name = QString::fromUtf8(table);
        for (const QString &denied : g_options.deny)
            if (denied.compare(name, Qt::CaseInsensitive) == 0) {
                // Remembered so failStatement reports 229 on this table instead of SQLite's own
                // error; the deny makes prepare fail.
                session->m_denied = name;
                return SQLITE_DENY;
            }
        return SQLITE_OK;
    }

    // Every RPC is answered with error 2812 and nothing is run; the log shows the name and the
    // parameter bytes read as UTF-16, with characters below space or from 0xD800 up shown as '.'.
    bool rpc(const std::string &payload)
    {
        // The module runs its statements without parameters, which the driver sends as batches.
        const std::size_t headers = le32(payload, 0);
        const std::uint16_t nameLength = le16(payload, headers);
        // A name length of 0xFFFF means a procedure number follows instead of a name.
        const QString name = nameLength == 0xFFFF
                                 ? QStringLiteral("procedure %1").arg(le16(payload, headers + 2))
                                 : ucs2At(payload, headers + 2, nameLength);
        QString text;
        for (std::size_t at = headers + 4; at + 1 < payload.size(); at += 2) {
            const char16_t c = le16(payload, at);
            text += c >= 0x20 && c < 0xD800 ? QChar(c) : QChar(u'.');
        }
        logLine(QStringLiteral("rpc: %1 %2").arg(name, text));
        m_out.setType(kPacketReply);
        info(kTokenError, 2812, 62, 16,
             QStringLiteral("Could not find stored procedure '%1'.").arg(name));
        done(kDoneError, 0, 0);
        return m_out.finish();
    }

    bool batch(const std::string &payload)
    {
        // The 4-byte total length of the leading headers is skipped, clamped to the payload; the
        // rest is the statement as UTF-16.
        const std::size_t headers = std::min<std::size_t>(le32(payload, 0), payload.size());
        const QString sql = ucs2At(payload, headers, (payload.size() - headers) / 2);
        logLine(QStringLiteral("batch: %1").arg(sql.simplified()));
        // Each batch starts with no attention and no denied table, so state left by the previous
        // statement can neither stop nor mislabel this one.
        m_attention = false;
        m_denied.clear();
        m_out.setType(kPacketReply);

        const QString trimmed = sql.trimmed();
        const QString first = trimmed.section(u' ', 0, 0).toUpper();
        // SET, USE and empty batches get a bare DONE and never reach SQLite; the first word is
        // compared in upper case, so "set nocount on" counts too.
        if (first == QStringLiteral("SET") || first == QStringLiteral("USE") || trimmed.isEmpty()) {
            done(kDoneFinal, 0, 0);
            return m_out.finish();
        }
        // The wait checks for an attention every 5 ms, so a cancel during the delay is answered at
        // once rather than after delayMs.
        if (g_options.delayMs > 0 &&
            (g_options.delayMatch.isEmpty() || sql.contains(g_options.delayMatch))) {
            const auto until =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(g_options.delayMs);
            while (std::chrono::steady_clock::now() < until) {
                if (attentionArrived())
                    return finishAttention();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        // Literals are converted in T-SQL form first, so plain literals are narrowed and N
        // prefixes gone before the dialect translation to SQLite runs.
        const QString native = db::translateToSqlite(tds::convertLiterals(sql, *g_codePage));
        return runStatement(native);
    }

    bool finishAttention()
    {
        // A vanished client gets no reply, and false ends the session.
        if (m_gone)
            return false;
        done(kDoneAttention, 0, 0);
        return m_out.finish();
    }

    bool failStatement()
    {
        if (!m_denied.isEmpty()) {
            logLine(QStringLiteral("error 229: %1").arg(m_denied));
            info(kTokenError, 229, 5, 14,
                 QStringLiteral("The SELECT permission was denied on the object '%1', database "
                                "'%2', schema 'dbo'.")
                     .arg(m_denied, m_database));
        } else {
            const db::Error e = db::sqliteError(m_db);
            logLine(QStringLiteral("error %1: %2").arg(e.number()).arg(e.description()));
            // Only these three errors keep their numbers; every other SQLite failure reaches the
            // client as 50000 with its description, at severity 16.
            const bool emulated = e.number() == db::kErrInvalidObject ||
                                  e.number() == db::kErrInvalidColumn ||
                                  e.number() == db::kErrDivideByZero;
            info(kTokenError, std::uint32_t(emulated ? e.number() : 50000), 1, 16, e.description());
        }
        done(kDoneError, 0, 0);
        return m_out.finish();
    }

    bool runStatement(const QString &native)
    {
        sqlite3_stmt *stmt = nullptr;
        // The length is in bytes, two per UTF-16 unit. An authorizer deny makes prepare fail here,
        // with m_denied already set.
        if (sqlite3_prepare16_v2(m_db, native.utf16(), int(native.size() * 2), &stmt, nullptr) !=
            SQLITE_OK) {
            sqlite3_finalize(stmt);
            return failStatement();
        }
        // Finalizes the statement on every return below, including the attention and error paths.
        struct Finalize
        {
            sqlite3_stmt *s;
            ~Finalize() { sqlite3_finalize(s); }
        } finalize{stmt};

        const int count = sqlite3_column_count(stmt);
        // Rows read ahead until every computed column has shown a value, so that its type is
        // known before the column descriptions go out.
        std::vector<std::vector<Value>> ahead;
        // Every column starts as Float; those traced to a listed host column take its declared
        // type, the rest wait for values.
        std::vector<ColumnType> types(std::size_t(count), ColumnType{Kind::Float});
        std::vector<bool> known(std::size_t(count), false);
        for (int c = 0; c < count; ++c) {
            const char *table = sqlite3_column_table_name(stmt, c);
            const char *origin = sqlite3_column_origin_name(stmt, c);
            // Origin names are null for computed columns such as aggregates, which stay unknown
            // here.
            if (table && origin)
                known[std::size_t(c)] = hostColumnType(
                    QString::fromUtf8(table), QString::fromUtf8(origin), types[std::size_t(c)]);
        }
        auto allKnown = [&] { return std::find(known.begin(), known.end(), false) == known.end(); };
        int rc = SQLITE_ROW;
        // At most 256 rows are read ahead; a computed column that is null in all of them keeps the
        // Float default.
        while (!allKnown() && ahead.size() < 256 && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            ahead.emplace_back();
            readRow(stmt, count, ahead.back());
            for (int c = 0; c < count; ++c) {
                const Value &v = ahead.back()[std::size_t(c)];
                if (known[std::size_t(c)] || v.type == SQLITE_NULL)
                    continue;
                known[std::size_t(c)] = true;
                // Text and blob become nvarchar(4000); integers and reals become Float.
                // SUM(Cantitatea) with 12.5 as its first non-null value is sent as float in every
                // row.
                types[std::size_t(c)] = v.type == SQLITE_TEXT || v.type == SQLITE_BLOB
                                            ? ColumnType{Kind::NVarChar, 4000}
                                            : ColumnType{Kind::Float};
            }
        }
        // A failed step during read-ahead is either an interruption for an attention or an
        // ordinary error.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return m_attention ? finishAttention() : failStatement();
        // A statement without columns is run to its end and answered by a DONE with no row count.
        if (count == 0) {
            while (rc == SQLITE_ROW)
                rc = sqlite3_step(stmt);
            done(kDoneFinal, 0, 0);
            return m_out.finish();
        }
        // Column descriptions go out before any row, so the types must be final by now.
        columnMetadata(stmt, types);
        std::uint64_t rows = 0;
        for (const auto &row : ahead) {
            writeRow(row, types);
            ++rows;
        }
        // False when read-ahead already reached SQLITE_DONE, so a finished statement is not
        // stepped again.
        bool more = rc == SQLITE_ROW;
        std::vector<Value> row;
        while (more) {
            rc = sqlite3_step(stmt);
            if (rc != SQLITE_ROW)
                break;
            readRow(stmt, count, row);
            writeRow(row, types);
            ++rows;
            // Every 256 rows the whole packets are sent and the socket checked, so a long result
            // streams out and a stop takes effect within 256 rows.
            if ((rows & 255) == 0) {
                if (!m_out.sendFull())
                    return false;
                if (attentionArrived())
                    return finishAttention();
            }
        }
        // A failing step mid-stream is an attention or an error; rows still buffered go out ahead
        // of the error token in the same message.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE && more)
            return m_attention ? finishAttention() : failStatement();
        // With the count bit the client takes rows as the statement's row count, e.g. 20000 rows
        // end with done(0x10, 0xC1, 20000).
        done(kDoneCount, kCommandSelect, rows);
        return m_out.finish();
    }

    static void readRow(sqlite3_stmt *stmt, int count, std::vector<Value> &row)
    {
        // resize keeps existing Values, so their QString buffers are reused row after row.
        row.resize(static_cast<std::size_t>(count));
        for (int c = 0; c < count; ++c) {
            Value &v = row[std::size_t(c)];
            v.type = sqlite3_column_type(stmt, c);
            switch (v.type) {
            case SQLITE_INTEGER:
                v.integer = sqlite3_column_int64(stmt, c);
                // Also kept as real, so writeRow can read a number from either field.
                v.real = double(v.integer);
                break;
            case SQLITE_FLOAT:
                v.real = sqlite3_column_double(stmt, c);
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                // The text's room is kept from row to row.
                const auto *text = static_cast<const QChar *>(sqlite3_column_text16(stmt, c));
                // resize(0) keeps the capacity; the byte count is read after column_text16, which
                // SQLite needs for it to match that text.
                v.text.resize(0);
                v.text.append(text, sqlite3_column_bytes16(stmt, c) / 2);
                // A blob is passed on as text from here on.
                v.type = SQLITE_TEXT;
                break;
            }
            default:
                break;
            }
        }
    }

    // COLMETADATA: column count, then for each column user type 0, flags with nullable set, the
    // type byte with its length and extras, and the name.
    void columnMetadata(sqlite3_stmt *stmt, const std::vector<ColumnType> &types)
    {
        Writer &w = m_out;
        w.u8(kTokenColMetadata);
        w.u16(unsigned(types.size()));
        const auto collation = g_codePage->collation();
        for (std::size_t c = 0; c < types.size(); ++c) {
            w.u32(0);      // user type
            w.u16(0x0001); // nullable
            const ColumnType &t = types[c];
            switch (t.kind) {
            case Kind::TinyInt:
                w.u8(0x26);
                w.u8(1);
                break;
            case Kind::SmallInt:
                w.u8(0x26);
                w.u8(2);
                break;
            case Kind::Int:
                w.u8(0x26);
                w.u8(4);
                break;
            case Kind::BigInt:
                w.u8(0x26);
                w.u8(8);
                break;
            case Kind::Bit:
                w.u8(0x68);
                w.u8(1);
                break;
            // A value of nine bytes, precision 18 and scale 4, matching writeRow's sign byte and
            // 8-byte magnitude.
            case Kind::Decimal:
                w.u8(0x6A);
                w.u8(9);
                w.u8(18);
                w.u8(4);
                break;
            case Kind::Float:
                w.u8(0x6D);
                w.u8(8);
                break;
            case Kind::DateTime:
                w.u8(0x6F);
                w.u8(8);
                break;
            // The varchar maximum is in bytes, one per character in the single-byte code page;
            // both text kinds carry the session collation's five bytes.
            case Kind::VarChar:
                w.u8(0xA7);
                w.u16(unsigned(t.length));
                w.bytes(collation.data(), 5);
                break;
            case Kind::NVarChar:
                w.u8(0xE7);
                // Two bytes a character: Denumire Produs, 150 characters, is announced as 300.
                w.u16(unsigned(t.length * 2));
                w.bytes(collation.data(), 5);
                break;
            }
            // The name SQLite gives the result column, alias included.
            const auto *name = static_cast<const char16_t *>(sqlite3_column_name16(stmt, int(c)));
            w.bVarchar(QString::fromUtf16(name));
        }
    }

    // Days since 1 January 1900 of a 'yyyy-mm-dd' date.
    static bool dateTimeOf(const QString &text, std::int32_t &days, std::uint32_t &ticks)
    {
        // 'yyyy-mm-dd', with ' hh:mm:ss' or 'Thh:mm:ss' after it when the value has a time.
        auto number = [&](qsizetype from, qsizetype digits, int &value) {
            // A non-digit or a run past the end of the text fails the field.
            value = 0;
            for (qsizetype i = from; i < from + digits; ++i) {
                if (i >= text.size() || !text[i].isDigit())
                    return false;
                value = value * 10 + text[i].digitValue();
            }
            return true;
        };
        int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
        // Only the date part is required; the month must be 1..12 and the day 1..31.
        if (text.size() < 10 || !number(0, 4, y) || text[4] != u'-' || !number(5, 2, m) ||
            text[7] != u'-' || !number(8, 2, d) || m < 1 || m > 12 || d < 1 || d > 31)
            return false;
        // A time that does not parse leaves 00:00:00 rather than rejecting the date; text shorter
        // than 19 characters is read as midnight.
        if (text.size() >= 19 && (text[10] == u' ' || text[10] == u'T') &&
            !(number(11, 2, hh) && number(14, 2, mm) && number(17, 2, ss)))
            hh = mm = ss = 0;
        // Days from the civil date (proleptic Gregorian), then shifted to 1900-01-01.
        auto civil = [](int year, int month, int day) {
            // Years are counted from March, so a leap day falls at a year's end. civil(1900, 1, 1)
            // is -25567 days from 1970-01-01, so 1900-01-02 gives days = 1.
            year -= month <= 2;
            const int era = (year >= 0 ? year : year - 399) / 400;
            const int yoe = year - era * 400;
            const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
            const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
            return era * 146097 + doe - 719468;
        };
        days = civil(y, m, d) - civil(1900, 1, 1);
        // Ticks are 1/300 second: 01:00:00 gives 3600 × 300 = 1080000.
        ticks = std::uint32_t((hh * 3600 + mm * 60 + ss) * 300);
        return true;
    }

    // ROW token: each column's value in the form columnMetadata announced; NULL is a zero length,
    // or 0xFFFF for text.
    void writeRow(const std::vector<Value> &row, const std::vector<ColumnType> &types)
    {
        Writer &w = m_out;
        w.u8(kTokenRow);
        for (std::size_t c = 0; c < types.size(); ++c) {
            const Value &v = row[c];
            const ColumnType &t = types[c];
            const bool null = v.type == SQLITE_NULL;
            const double number = v.type == SQLITE_TEXT      ? v.text.toDouble()
                                  : v.type == SQLITE_INTEGER ? double(v.integer)
                                                             : v.real;
            const std::int64_t integer =
                v.type == SQLITE_INTEGER ? v.integer : std::int64_t(std::llround(number));
            switch (t.kind) {
            case Kind::TinyInt:
            case Kind::SmallInt:
            case Kind::Int:
            case Kind::BigInt: {
                const int size = t.kind == Kind::TinyInt    ? 1
                                 : t.kind == Kind::SmallInt ? 2
                                 : t.kind == Kind::Int      ? 4
                                                            : 8;
                if (null) {
                    w.u8(0);
                    break;
                }
                w.u8(unsigned(size));
                for (int i = 0; i < size; ++i)
                    w.u8(unsigned((std::uint64_t(integer) >> (8 * i)) & 0xFF));
                break;
            }
            case Kind::Bit:
                if (null) {
                    w.u8(0);
                } else {
                    w.u8(1);
                    w.u8(integer != 0 ? 1 : 0);
                }
                break;
            case Kind::Decimal: {
                if (null) {
                    w.u8(0);
                    break;
                }
                // Four decimals scaled to an integer: 12.5 becomes 125000 with sign byte 1; -3.25
                // becomes magnitude 32500 with sign byte 0.
                const std::int64_t scaled = std::llround(number * 10000.0);
                w.u8(9);
                w.u8(scaled < 0 ? 0 : 1);
                w.u64(std::uint64_t(scaled < 0 ? -scaled : scaled));
                break;
            }
            case Kind::Float:
                if (null) {
                    w.u8(0);
                } else {
                    // The double's own eight bytes.
                    w.u8(8);
                    w.bytes(&number, 8);
                }
                break;
            case Kind::DateTime: {
                std::int32_t days = 0;
                std::uint32_t ticks = 0;
                // Only text values are parsed; a number or unparsable text goes out as NULL.
                if (null || !dateTimeOf(v.type == SQLITE_TEXT ? v.text : QString(), days, ticks)) {
                    w.u8(0);
                    break;
                }
                w.u8(8);
                w.u32(std::uint32_t(days));
                w.u32(ticks);
                break;
            }
            case Kind::VarChar:
            case Kind::NVarChar: {
                if (null) {
                    w.u16(0xFFFF);
                    break;
                }
                // Non-text values are sent as text, reals with 17 significant digits.
                const QString text = v.type == SQLITE_TEXT      ? v.text
                                     : v.type == SQLITE_INTEGER ? QString::number(v.integer)
                                                                : QString::number(v.real, 'g', 17);
                // A longer text is cut to the announced length: a 25-character value in a
                // varchar(20) column sends 20.
                const qsizetype size = std::min<qsizetype>(text.size(), t.length);
                if (t.kind == Kind::NVarChar) {
                    w.u16(unsigned(size * 2));
                    w.bytes(text.utf16(), std::size_t(size) * 2);
                } else {
                    // One byte a character in a single-byte code page.
                    w.u16(unsigned(size));
                    for (qsizetype i = 0; i < size; ++i)
                        w.u8(g_codePage->byteOf(text[i].unicode()));
                }
                break;
            }
            }
        }
    }

    int m_fd;
    Writer m_out;
    sqlite3 *m_db = nullptr;
    QString m_database;
    // Set by the authorizer during prepare and cleared at the start of each batch.
    QString m_denied;
    // Set when an attention is read or the client is gone, cleared at the start of each batch.
    bool m_attention = false;
    // True once the client has closed mid-statement; no reply is written after that.
    bool m_gone = false;
};

// Written by the signal handler and read by the accept loop in main.
std::atomic<bool> g_stop{false};

void onSignal(int)
{
    // Only sets the flag; the loop notices it once accept4 returns.
    g_stop = true;
}

bool parseOptions(int argc, char **argv, Options &o)
{
    // Every option except --require-encryption takes the next argument; a missing value or an
    // unknown option fails, and main prints the usage and exits with 2.
    for (int i = 1; i < argc; ++i) {
        const QString key = QString::fromLocal8Bit(argv[i]);
        if (key == QStringLiteral("--require-encryption")) {
            o.requireEncryption = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const QString value = QString::fromLocal8Bit(argv[++i]);
        // toInt yields 0 for non-numeric text, so a bad --port asks for a free port.
        if (key == QStringLiteral("--port"))
            o.port = value.toInt();
        else if (key == QStringLiteral("--db"))
            o.database = value;
        else if (key == QStringLiteral("--user"))
            o.user = value;
        else if (key == QStringLiteral("--password"))
            o.password = value;
        else if (key == QStringLiteral("--code-page"))
            o.codePage = value.toInt();
        else if (key == QStringLiteral("--deny"))
            o.deny = value.split(u',', Qt::SkipEmptyParts);
        else if (key == QStringLiteral("--delay-ms"))
            o.delayMs = value.toInt();
        else if (key == QStringLiteral("--delay-match"))
            o.delayMatch = value;
        else if (key == QStringLiteral("--log"))
            o.log = value;
        else
            return false;
    }
    // --db and --user must be present; --password may be absent or empty.
    return !o.database.isEmpty() && !o.user.isEmpty();
}

} // namespace

int main(int argc, char **argv)
{
    if (!parseOptions(argc, argv, g_options)) {
        std::fputs("usage: rv-tds-listener --port P --db FILE --user U --password W\n"
                   "  [--code-page 1252|1250] [--deny TABLE,...] [--delay-ms N]\n"
                   "  [--delay-match TEXT] [--require-encryption] [--log FILE]\n",
                   stderr);
        return 2;
    }
    try {
        // Static, so the code page outlives this scope for the detached threads; its constructor
        // throws for an unknown number, caught below.
        static const tds::CodePage codePage(g_options.codePage);
        // Called here inside the try, so any exception it throws ends startup with exit 2 instead
        // of reaching a session thread.
        codePage.collation();
        g_codePage = &codePage;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "rv-tds-listener: %s\n", e.what());
        return 2;
    }
    if (!g_options.log.isEmpty()) {
        // Opened for appending, so several runs can share one file.
        g_log = std::fopen(g_options.log.toLocal8Bit().constData(), "a");
        if (!g_log) {
            std::perror("rv-tds-listener: log");
            return 2;
        }
    }
    db::configureSqlite();

    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(g_options.port));
    // Loopback only: no other machine can connect.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(server, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(server, 16) != 0) {
        std::perror("rv-tds-listener: 127.0.0.1");
        return 1;
    }
    socklen_t length = sizeof address;
    ::getsockname(server, reinterpret_cast<sockaddr *>(&address), &length);
    std::printf("port %d\n", ntohs(address.sin_port));
    // Flushed so a parent reading the pipe sees the port line at once.
    std::fflush(stdout);

    // sa_flags stays 0, without SA_RESTART, so a signal makes the blocking accept4 fail with EINTR
    // and the loop can test g_stop.
    struct sigaction action
    {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    while (!g_stop) {
        const int client = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        // A failure, including EINTR from a signal, retries after the g_stop test.
        if (client < 0)
            continue;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        // Each connection gets a detached thread owning its Session; the destructor closes the
        // socket when run returns.
        std::thread([client] { Session(client).run(); }).detach();
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // User plus system time, seconds and microseconds combined.
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("cpu %.3f\n", cpu);
    std::fflush(stdout);
    // Sessions may still run on their threads: leave without tearing down what they read.
    std::_Exit(0);
}
