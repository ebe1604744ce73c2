/*
 * Runs FTP downloads and uploads through libcurl, which is loaded at the first transfer and kept
 * as a table of function pointers for the program's life. get and put fill a Transfer with the
 * parsed host text, credentials and limits, and hand it to run. run opens one fresh connection per
 * call, points libcurl's callbacks at that Transfer and turns libcurl's outcome into an FtpResult.
 * An upload goes to a random temporary name and is renamed by commands run after the transfer;
 * when a failed upload got past login, that name is deleted on a second connection. Connections
 * and transfers are written to an optional size-bounded log, shared under its own mutex.
 */
#include "platform/FtpClient.h"

#include "platform/FileOps.h"
#include "platform/TextCodec.h"

#include <QDateTime>
#include <QLibrary>
#include <QRandomGenerator>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

namespace {

// libcurl and the TLS, Kerberos and LDAP libraries it pulls in take longer to
// load than the rest of the program: they are loaded at the first transfer
// (on the FTP worker), not at every start.
struct CurlApi {
    // Each pointer is filled from the library symbol of the same name with the curl_ prefix. All
    // of them must resolve before any is called.
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    const char* (*easy_strerror)(CURLcode);
    void (*easy_cleanup)(CURL*);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
};

// ok is true only when every symbol resolved and global initialisation succeeded. Otherwise error
// holds the reason and api must not be used.
struct LoadedCurl {
    CurlApi api {};
    bool ok = false;
    QString error;
};

// Casts the untyped symbol address to to's pointer type. It returns false when the symbol is
// absent, which leaves to null.
template<typename F>
bool resolve(QLibrary& lib, const char* name, F& to)
{
    to = reinterpret_cast<F>(lib.resolve(name));
    return to != nullptr;
}

LoadedCurl loadCurl()
{
    LoadedCurl out;
    // Never unloaded: libcurl's global state lives as long as the program
    // (held by a static, so the leak check sees it kept, not lost).
    static QLibrary* const lib = new QLibrary(QStringLiteral("curl"), 4);
    CurlApi& a = out.api;
    // The chain stops at the first failed step, so errorString describes either the load failure
    // or the first missing symbol.
    if (!lib->load() || !resolve(*lib, "curl_global_init", a.global_init) || !resolve(*lib, "curl_easy_init", a.easy_init)
        || !resolve(*lib, "curl_easy_setopt", a.easy_setopt) || !resolve(*lib, "curl_easy_perform", a.easy_perform)
        || !resolve(*lib, "curl_easy_getinfo", a.easy_getinfo) || !resolve(*lib, "curl_easy_strerror", a.easy_strerror)
        || !resolve(*lib, "curl_easy_cleanup", a.easy_cleanup) || !resolve(*lib, "curl_slist_append", a.slist_append)
        || !resolve(*lib, "curl_slist_free_all", a.slist_free_all)) {
        out.error = QStringLiteral("libcurl not usable: ") + lib->errorString();
        return out;
    }
    if (a.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        out.error = QStringLiteral("curl_global_init failed");
        return out;
    }
    out.ok = true;
    return out;
}

// Loaded once, by whichever thread transfers first.
const LoadedCurl& curlLibrary()
{
    // A function-local static is initialised once even when several threads reach it together. A
    // failed load is kept as well, so later transfers report the same error without retrying.
    static const LoadedCurl loaded = loadCurl();
    return loaded;
}

// Percent-encodes each segment but keeps the slashes as separators. For example, "a b/c#d" becomes
// "a%20b/c%23d".
QByteArray encodedPath(const QString& path)
{
    QByteArray out;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (qsizetype k = 0; k < parts.size(); ++k) {
        if (k)
            out += '/';
        out += QUrl::toPercentEncoding(parts[k]);
    }
    return out;
}

QString folderOf(const QString& path)
{
    // "a/b.txt" gives "a/" with its trailing slash, and "b.txt" gives an empty folder.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString baseOf(const QString& path)
{
    // With no slash, lastIndexOf gives -1 and mid(0) returns the whole path.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

FtpHostSpec FtpHostSpec::parse(const QString& spec)
{
    FtpHostSpec out;
    // "host:21:10" gives host, 21 and 10. For "host" alone, value() yields empty strings that fail
    // toInt, so the defaults stay. "h:99999:5" keeps port 21 but takes limit 5.
    const QStringList parts = spec.split(QLatin1Char(':'));
    out.host = parts.value(0).trimmed();
    bool ok = false;
    const int port = parts.value(1).trimmed().toInt(&ok);
    if (ok && port > 0 && port < 65536)
        out.port = port;
    const int seconds = parts.value(2).trimmed().toInt(&ok);
    if (ok && seconds > 0)
        out.limitSeconds = seconds;
    return out;
}

QString ftpHostSpecFor(const QString& serverName)
{
    // Every board transfer uses port 21 and a 10-second limit.
    return serverName + QStringLiteral(":21:10");
}

QString ftpRemotePath(const QString& typed)
{
    QString path = typed;
    // "\dir\f.txt" becomes "dir/f.txt". Only one leading slash goes, so "//x" gives "/x".
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return path;
}

bool FtpGet(IFtpClient& client, const QString& server, const QString& user, const QString& password,
            QString& remoteFile, QByteArray* bytes, QString* error, const std::atomic_bool* abort)
{
    // The normalised path is written back, so the caller's variable changes too.
    remoteFile = ftpRemotePath(remoteFile);
    FtpResult r = client.get(ftpHostSpecFor(server), user, password, remoteFile, abort);
    if (error)
        *error = r.error;
    // On failure *bytes is left as it was.
    if (r.ok && bytes)
        *bytes = std::move(r.bytes);
    return r.ok;
}

bool FtpPut(IFtpClient& client, const QString& server, const QString& user, const QString& password,
            QString& remoteFile, const QByteArray& bytes, QString* error, const std::atomic_bool* abort)
{
    remoteFile = ftpRemotePath(remoteFile);
    const FtpResult r = client.put(ftpHostSpecFor(server), user, password, remoteFile, bytes, abort);
    if (error)
        *error = r.error;
    return r.ok;
}

FtpLog::FtpLog(QString path, qint64 maxBytes) : m_path(std::move(path)), m_maxBytes(maxBytes) {}

void FtpLog::write(const QString& host, const QString& what, const QString& outcome)
{
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) + QLatin1Char(' ')
        + host + QLatin1Char(' ') + what + QStringLiteral(": ") + outcome + QStringLiteral("\r\n");
    // The lock spans append, size check and trim, so one writer cannot rewrite the file while
    // another appends to it.
    std::lock_guard lock(m_mutex);
    Fs::appendBytes(m_path, Sjis::encode(line));
    if (Fs::length(m_path) <= m_maxBytes)
        return;
    // Keep the newer half, from a line start on.
    const QByteArray all = Fs::readBytes(m_path);
    // With maxBytes 256 KiB and a 300 KiB file, from starts at 172 KiB. It then moves to the next
    // newline, keeping roughly the newest 128 KiB from a line start. With no newline after that
    // point, the log is emptied.
    qsizetype from = all.size() - m_maxBytes / 2;
    from = all.indexOf('\n', from);
    Fs::writeBytes(m_path, from < 0 ? QByteArray() : all.mid(from + 1));
}

// sent counts the bytes of out already handed to libcurl. tooLarge tells a size cap from other
// write errors, and options gives the trace callback its sink.
struct CurlFtpClient::Transfer {
    bool upload = false;
    FtpHostSpec host;
    QString user;
    QString password;
    QString remotePath;
    QByteArray out;           // put: what is sent
    qsizetype sent = 0;
    QByteArray in;            // get: what came
    qint64 maxIn = 0;
    bool tooLarge = false;
    const std::atomic_bool* abort = nullptr;
    const Options* options = nullptr;
};

CurlFtpClient::CurlFtpClient(Options options) : m_options(std::move(options))
{
    if (!m_options.logPath.isEmpty())
        m_log = std::make_unique<FtpLog>(m_options.logPath, m_options.maxLogBytes);
}

CurlFtpClient::~CurlFtpClient() = default;

FtpResult CurlFtpClient::get(const QString& hostSpec, const QString& user, const QString& password,
                             const QString& remotePath, const std::atomic_bool* abort)
{
    Transfer t;
    t.host = FtpHostSpec::parse(hostSpec);
    t.user = user;
    t.password = password;
    t.remotePath = remotePath;
    // Only downloads get a cap; put leaves maxIn at 0, and receive is installed only for
    // downloads.
    t.maxIn = m_options.maxFileBytes;
    t.abort = abort;
    return run(t);
}

FtpResult CurlFtpClient::put(const QString& hostSpec, const QString& user, const QString& password,
                             const QString& remotePath, const QByteArray& bytes, const std::atomic_bool* abort)
{
    Transfer t;
    t.upload = true;
    t.host = FtpHostSpec::parse(hostSpec);
    t.user = user;
    t.password = password;
    t.remotePath = remotePath;
    t.out = bytes;
    t.abort = abort;
    return run(t);
}

static size_t receive(char* data, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<CurlFtpClient::Transfer*>(user);
    const size_t n = size * count;
    // The cap is checked before appending, so in never exceeds maxIn. Returning fewer bytes than
    // offered makes libcurl fail the transfer.
    if (t.in.size() + qint64(n) > t.maxIn) {
        t.tooLarge = true;
        return 0; // ends the transfer with a write error
    }
    t.in.append(data, qsizetype(n));
    return n;
}

static size_t sendMore(char* buffer, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<CurlFtpClient::Transfer*>(user);
    // Hands over at most what is left of out. Once everything is sent it returns 0, which ends the
    // upload.
    const size_t n = std::min(size * count, size_t(t.out.size() - t.sent));
    memcpy(buffer, t.out.constData() + t.sent, n);
    t.sent += qsizetype(n);
    return n;
}

static int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto& t = *static_cast<CurlFtpClient::Transfer*>(user);
    // A non-zero return makes libcurl abort the transfer. libcurl calls this regularly even while
    // no data moves, which is what lets abort take effect during a stall.
    return t.abort && t.abort->load() ? 1 : 0;
}

static int trace(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto& t = *static_cast<CurlFtpClient::Transfer*>(user);
    if (type != CURLINFO_TEXT && type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
        return 0; // file contents stay out of the trace
    QByteArray line(data, qsizetype(size));
    // The PASS command is masked whole, then any other occurrence of the password in the line is
    // masked as well. An empty password is skipped.
    if (type == CURLINFO_HEADER_OUT && line.startsWith("PASS "))
        line = "PASS ****\r\n";
    const QByteArray secret = t.password.toUtf8();
    if (!secret.isEmpty())
        line.replace(secret, "****");
    t.options->trace(line);
    return 0;
}

// Removes a file an upload left under its temporary name (a transfer cut or
// timed out after the server created it), on a connection of its own with
// the same bounds. Best effort: a name never renamed into place is never read
// by anybody, but it must not stay on the server for good.
static void removeLeftOnServer(const CurlApi& api, const CurlFtpClient::Transfer& t, const QString& path)
{
    // This removal reports nothing: every failure here is simply dropped.
    CURL* curl = api.easy_init();
    if (!curl)
        return;
    // The URL names only the login folder, and NOBODY means no file is transferred. The connection
    // therefore just logs in and runs the DELE command, whose path is relative to the login folder
    // like sentPath.
    const QByteArray url = "ftp://" + QUrl::toPercentEncoding(t.host.host, "-._~") + ":"
        + QByteArray::number(t.host.port) + "/";
    const QByteArray user = t.user.toUtf8();
    const QByteArray password = t.password.toUtf8();
    const long limit = t.host.limitSeconds;
    curl_slist* commands = api.slist_append(nullptr, ("DELE " + path).toUtf8().constData());
    api.easy_setopt(curl, CURLOPT_URL, url.constData());
    api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    api.easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    api.easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    api.easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    api.easy_setopt(curl, CURLOPT_NOBODY, 1L);
    api.easy_setopt(curl, CURLOPT_QUOTE, commands);
    api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limit);
    api.easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, limit);
    // The whole removal is bounded by twice the limit.
    api.easy_setopt(curl, CURLOPT_TIMEOUT, limit * 2);
    api.easy_perform(curl);
    api.slist_free_all(commands);
    api.easy_cleanup(curl);
}

FtpResult CurlFtpClient::run(Transfer& t)
{
    FtpResult result;
    // The trace callback reaches the options through the Transfer, so this must be set before the
    // transfer runs.
    t.options = &m_options;
    const QString what = (t.upload ? QStringLiteral("PUT ") : QStringLiteral("GET ")) + t.remotePath;
    const QString hostText = t.host.host + QLatin1Char(':') + QString::number(t.host.port);

    const LoadedCurl& lib = curlLibrary();
    const CurlApi& api = lib.api;
    // When loading failed, no pointer in api is called.
    CURL* curl = lib.ok ? api.easy_init() : nullptr;
    if (!curl) {
        result.error = lib.ok ? QStringLiteral("curl_easy_init failed") : lib.error;
        if (m_log)
            m_log->write(hostText, QStringLiteral("connect"), result.error);
        return result;
    }
    // A temporary name beside the target, private to this transfer.
    const QString tempName = QStringLiteral(".") + baseOf(t.remotePath) + QStringLiteral(".")
        + QString::number(QRandomGenerator::system()->generate(), 36) + QStringLiteral(".tmp");
    const QString sentPath = t.upload ? folderOf(t.remotePath) + tempName : t.remotePath;
    const QByteArray fullUrl = "ftp://" + QUrl::toPercentEncoding(t.host.host, "-._~") + ":"
        + QByteArray::number(t.host.port) + "/" + encodedPath(sentPath);
    const QByteArray user = t.user.toUtf8();
    const QByteArray password = t.password.toUtf8();
    // Zeroed, so an empty first character means libcurl left no detail and easy_strerror is used
    // instead.
    char errorText[CURL_ERROR_SIZE] = {};

    api.easy_setopt(curl, CURLOPT_URL, fullUrl.constData());
    api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    api.easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    api.easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    api.easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Fresh connection and no reuse: each call has its own connection, never shared with another
    // transfer.
    api.easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    api.easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    api.easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L); // binary
    // A null port disables active mode, so transfers are passive.
    api.easy_setopt(curl, CURLOPT_FTPPORT, nullptr); // passive
    const long limit = t.host.limitSeconds;
    api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limit);
    api.easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, limit);
    // Less than 1 byte per second for limit seconds aborts the transfer. With the default 10
    // seconds, that is 10 s for the connect, each answer and a stall, and 30 s for the whole
    // transfer.
    api.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    api.easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limit);
    // A server that sends a byte now and then passes the speed check for
    // ever: the whole transfer is bounded too.
    api.easy_setopt(curl, CURLOPT_TIMEOUT, limit * WholeTransferLimits);
    // Progress reporting must be on for the xferinfo callback to run, and abort polling depends on
    // that callback.
    api.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    api.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    api.easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    if (m_options.trace) {
        api.easy_setopt(curl, CURLOPT_VERBOSE, 1L);
        api.easy_setopt(curl, CURLOPT_DEBUGFUNCTION, trace);
        api.easy_setopt(curl, CURLOPT_DEBUGDATA, &t);
    }
    curl_slist* after = nullptr;
    if (t.upload) {
        api.easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        api.easy_setopt(curl, CURLOPT_READFUNCTION, sendMore);
        api.easy_setopt(curl, CURLOPT_READDATA, &t);
        api.easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(t.out.size()));
        // Run in the target's folder after the upload: the rename into place.
        after = api.slist_append(after, ("RNFR " + tempName).toUtf8().constData());
        after = api.slist_append(after, ("RNTO " + baseOf(t.remotePath)).toUtf8().constData());
        // If the server refuses RNFR or RNTO after a complete upload, libcurl reports a quote
        // error. The put then fails, and because pretransfer is non-zero the temporary name is
        // removed.
        api.easy_setopt(curl, CURLOPT_POSTQUOTE, after);
    } else {
        api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, receive);
        api.easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    }

    const CURLcode code = api.easy_perform(curl);
    curl_off_t pretransfer = 0;
    // Non-zero when libcurl reached the transfer step, that is, after login.
    api.easy_getinfo(curl, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    curl_off_t announced = -1;
    // Stays -1 when the server announced no size.
    api.easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);

    // Reached and logged in: the transfer step began, or failed at the file.
    result.connected = code == CURLE_OK || pretransfer > 0 || code == CURLE_REMOTE_FILE_NOT_FOUND
        || code == CURLE_REMOTE_ACCESS_DENIED || code == CURLE_QUOTE_ERROR || code == CURLE_PARTIAL_FILE
        || code == CURLE_UPLOAD_FAILED;
    if (code != CURLE_OK) {
        // libcurl's own detail is preferred. A size cap overrides it, and cancellation overrides
        // both.
        result.error = QString::fromUtf8(*errorText ? errorText : api.easy_strerror(code));
        if (t.tooLarge)
            result.error = QStringLiteral("file larger than %1 bytes").arg(t.maxIn);
        if (t.abort && t.abort->load())
            result.error = QStringLiteral("cancelled");
    } else if (!t.upload && announced >= 0 && announced != t.in.size()) {
        result.error = QStringLiteral("received %1 of %2 bytes").arg(t.in.size()).arg(announced);
    } else {
        result.ok = true;
        result.bytes = std::move(t.in);
    }
    api.slist_free_all(after);
    api.easy_cleanup(curl);
    // The transfer handle is cleaned up first, so the removal runs on a new connection. It only
    // runs when login succeeded, because only then can the temporary file exist.
    if (t.upload && !result.ok && pretransfer > 0)
        removeLeftOnServer(api, t, sentPath);

    // A connect line is always written. The transfer line follows only when the server was
    // reached, carrying the byte count or the error.
    if (m_log) {
        m_log->write(hostText, QStringLiteral("connect ") + t.user,
                     result.connected ? QStringLiteral("OK") : result.error);
        if (result.connected)
            m_log->write(hostText, what,
                         result.ok ? QStringLiteral("OK %1 bytes").arg(t.upload ? t.out.size() : result.bytes.size())
                                   : result.error);
    }
    return result;
}
