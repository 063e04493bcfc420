/*
 * Serves scripted HTTP or HTTPS replies on the loopback interface to tests of network code. A
 * server owns one thread that accepts connections, reads a request head, records it, asks the
 * test's handler for the reply bytes and closes, one connection at a time. The request list is
 * shared with the test under a lock, and a stop flag, polled about every 20 ms on plain
 * connections, ends the thread. The test certificate supplies the TLS context and a PEM file that
 * a client can be told to trust.
 */
#include "tests/support/LoopbackServer.h"

#include "base/Text.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace
{
// Checked before each read, so the head can pass it by up to one buffer.
constexpr size_t kMaxHead = 64 * 1024;

// Keeps every test clear of whatever proxy the machine running it has.
class CNoProxyEnvironment : public ::testing::Environment
{
  public:
    // The static registration below makes gtest run this before the first test of any program that
    // links this code. Both spellings are handled because clients differ in which one they read.
    void SetUp() override
    {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(name);
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    }
};
::testing::Environment* const g_NoProxy = ::testing::AddGlobalTestEnvironment(new CNoProxyEnvironment);

int ListenOnLoopback(uint16_t* port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket");
    // The port stays 0, so the system picks a free one; getsockname then reads back which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    // A backlog of 16 lets further clients connect while the thread is still busy with one.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    {
        close(fd);
        throw std::runtime_error("bind");
    }
    *port = ntohs(address.sin_port);
    return fd;
}

// One accepted connection, plain or TLS.
class CConnection
{
  public:
    // Takes over the descriptor and closes it in the destructor. For TLS the whole handshake
    // happens here.
    CConnection(int fd, SSL_CTX* tls) : m_Fd(fd)
    {
        if (!tls)
            return;
        timeval timeout{2, 0}; // the TLS side reads blocking; never wait on a silent client for ever
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        m_pSsl = SSL_new(tls);
        SSL_set_fd(m_pSsl, fd);
        // Fails, for example, when the client refuses the certificate; the caller has to ask
        // Broken before reading.
        if (SSL_accept(m_pSsl) != 1)
            m_bBroken = true;
    }
    ~CConnection()
    {
        if (m_pSsl)
        {
            // OpenSSL does not allow a shutdown after a failed handshake. SSL_free leaves the
            // descriptor open, since it was set with SSL_set_fd, so it is closed separately.
            if (!m_bBroken)
                SSL_shutdown(m_pSsl);
            SSL_free(m_pSsl);
        }
        close(m_Fd);
    }
    bool Broken() const
    {
        return m_bBroken;
    }
    // Some bytes, 0 at the end, -1 on error; plain connections give up after waitMs (-2).
    long Read(char* buffer, size_t size, int waitMs)
    {
        // TLS ignores waitMs: silence ends in the two-second socket timeout and counts as an
        // error, -1, never as -2.
        if (m_pSsl)
        {
            int n = SSL_read(m_pSsl, buffer, static_cast<int>(size));
            return n > 0 ? n : (SSL_get_error(m_pSsl, n) == SSL_ERROR_ZERO_RETURN ? 0 : -1);
        }
        pollfd p{m_Fd, POLLIN, 0};
        int ready = poll(&p, 1, waitMs);
        if (ready == 0)
            return -2;
        if (ready < 0)
            return -1;
        return recv(m_Fd, buffer, size, 0);
    }
    void Write(const std::string& bytes)
    {
        // One call may take only part of the bytes, so the rest is offered again. If the client
        // has gone, the remainder is dropped without a report.
        size_t sent = 0;
        while (sent < bytes.size())
        {
            long n = m_pSsl ? SSL_write(m_pSsl, bytes.data() + sent, static_cast<int>(bytes.size() - sent))
                            : send(m_Fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }

  private:
    int m_Fd;
    SSL* m_pSsl = nullptr;
    bool m_bBroken = false;
};

std::string Lower(std::string s)
{
    // Changes ASCII letters only, independent of the locale.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return s;
}

bool ParseHead(const std::string& head, SRecordedRequest* request)
{
    size_t lineEnd = head.find("\r\n");
    std::string line = head.substr(0, lineEnd);
    // In "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters from
    // position 4. A line with fewer than two spaces is refused.
    size_t first = line.find(' ');
    size_t last = line.rfind(' ');
    if (first == std::string::npos || last == first)
        return false;
    request->m_Method = line.substr(0, first);
    request->m_Target = line.substr(first + 1, last - first - 1);
    for (size_t pos = lineEnd + 2; pos < head.size();)
    {
        size_t end = head.find("\r\n", pos);
        // An empty line ends the headers; body bytes read along with the head are ignored.
        if (end == std::string::npos || end == pos)
            break;
        std::string header = head.substr(pos, end - pos);
        size_t colon = header.find(':');
        if (colon != std::string::npos)
        {
            size_t value = header.find_first_not_of(' ', colon + 1);
            // Names are stored in lower case, so tests must look them up that way. A repeated
            // header keeps its last value.
            request->m_Headers[Lower(header.substr(0, colon))] = value == std::string::npos ? "" : header.substr(value);
        }
        pos = end + 2;
    }
    return true;
}
} // namespace

SReply HttpReply(int status, const std::string& body, const std::string& extraHeaders)
{
    SReply reply;
    // Each extra header must bring its own line end, because the blank line follows directly.
    // Connection: close matches a server that answers one request per connection.
    reply.m_Bytes = "HTTP/1.1 " + std::to_string(status) + " Test\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
    return reply;
}

CLoopbackServer::CLoopbackServer(Handler handler, SSL_CTX* tls) : m_Handler(std::move(handler)), m_pTls(tls)
{
    // Listening starts before the thread does, so the port is known and clients can connect as
    // soon as the constructor returns. The TLS context is not freed by the server and has to
    // outlive it.
    m_Listen = ListenOnLoopback(&m_Port);
    m_Thread = std::thread([this] { Run(); });
}

CLoopbackServer::~CLoopbackServer()
{
    // The thread must be gone before the socket closes, or it could poll a descriptor that is no
    // longer its own.
    m_bStop = true;
    m_Thread.join();
    close(m_Listen);
}

std::string CLoopbackServer::Url(const std::string& path) const
{
    return std::string(m_pTls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_Port) + path;
}

std::u16string CLoopbackServer::WideUrl(const std::string& path) const
{
    return Utf8ToUtf16(Url(path));
}

std::vector<SRecordedRequest> CLoopbackServer::Requests()
{
    // Returns a copy, since the server thread may append at any time.
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Requests;
}

void CLoopbackServer::Run()
{
    // OpenSSL writes without MSG_NOSIGNAL: a client that hangs up must not end the test program. Only
    // this thread is spared, so a SIGPIPE on the client side would still show.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    while (!m_bStop)
    {
        pollfd p{m_Listen, POLLIN, 0};
        // The short wait bounds how long an idle server takes to notice the stop flag.
        if (poll(&p, 1, 20) <= 0)
            continue;
        int fd = accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Counted before the handshake, so a refused TLS connection counts although it leaves no
        // request.
        ++m_nConnections;
        Serve(fd);
    }
}

void CLoopbackServer::Serve(int fd)
{
    CConnection connection(fd, m_pTls);
    if (connection.Broken())
        return;

    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxHead && !m_bStop)
    {
        long n = connection.Read(buffer, sizeof(buffer), 20);
        // Nothing came within 20 ms; going round again checks the stop flag.
        if (n == -2)
            continue;
        if (n <= 0)
            return;
        head.append(buffer, static_cast<size_t>(n));
    }
    SRecordedRequest request;
    // A request line that cannot be parsed is neither recorded nor answered; the connection just
    // closes.
    if (!ParseHead(head, &request))
        return;
    {
        // Recorded before the reply goes out, so a client that has its answer will find its
        // request. The lock ends with this block, which lets the handler call Requests without a
        // deadlock.
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Requests.push_back(request);
    }

    SReply reply = m_Handler(request);
    connection.Write(reply.m_Bytes);
    // Holds the connection open until the client closes, a read fails or the server stops;
    // whatever arrives is thrown away.
    while (reply.m_bHang && !m_bStop)
    {
        long n = connection.Read(buffer, sizeof(buffer), 20);
        if (n == 0 || n == -1)
            break;
    }
}

uint16_t ClosedLoopbackPort()
{
    uint16_t port = 0;
    // Nothing listens there after the close, so connecting is refused unless another process takes
    // the port meanwhile.
    close(ListenOnLoopback(&port));
    return port;
}

CTestCertificate::CTestCertificate()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    // The value counts from zero: 2 means X.509 version 3, which extensions need.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Valid from an hour ago until a day from now.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_set_pubkey(certificate, key);
    // Points into the certificate, so the entry added below changes it directly and the name is
    // not freed.
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer and subject are the same: the certificate is self-signed.
    X509_set_issuer_name(certificate, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    // Clients match an IP address in a URL against the alternative name, and CA:TRUE lets the
    // certificate serve as its own trusted root.
    for (auto [nid, value] :
         {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}})
    {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        // Adds a copy, so the extension is still ours to free.
        X509_add_ext(certificate, extension, -1);
        X509_EXTENSION_free(extension);
    }
    // Signing comes last, because a later change would not be covered by the signature.
    X509_sign(certificate, key, EVP_sha256());

    char path[] = "/tmp/grim_test_cert_XXXXXX";
    int fd = mkstemp(path);
    FILE* file = fdopen(fd, "w");
    // Only the certificate goes into the file; the private key stays in memory.
    PEM_write_X509(file, certificate);
    fclose(file);
    m_PemPath = path;

    m_pContext = SSL_CTX_new(TLS_server_method());
    // The context takes its own references to certificate and key, so the local ones can be
    // released below.
    SSL_CTX_use_certificate(m_pContext, certificate);
    SSL_CTX_use_PrivateKey(m_pContext, key);
    X509_free(certificate);
    EVP_PKEY_free(key);
}

CTestCertificate::~CTestCertificate()
{
    // Servers using this context have to be destroyed first.
    SSL_CTX_free(m_pContext);
    std::remove(m_PemPath.c_str());
}
