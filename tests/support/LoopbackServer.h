// A small HTTP(S) server on 127.0.0.1 for the tests that talk to a server, running on a thread of its own. It
// serves one connection at a time: reads the request head, records it and answers as the test's handler says.
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SRecordedRequest
{
    std::string m_Method;
    std::string m_Target;                         // exactly as it stood in the request line
    std::map<std::string, std::string> m_Headers; // names in lower case
};

struct SReply
{
    std::string m_Bytes;  // sent as they are, then the connection is closed
    bool m_bHang = false; // after m_Bytes, send nothing more until the client goes away
};

// A complete answer with Content-Length and Connection: close.
SReply HttpReply(int status, const std::string& body, const std::string& extraHeaders = "");

class CLoopbackServer
{
  public:
    using Handler = std::function<SReply(const SRecordedRequest&)>;

    // tls: when set, connections are served over TLS with this context.
    explicit CLoopbackServer(Handler handler, SSL_CTX* tls = nullptr);
    ~CLoopbackServer();

    uint16_t Port() const
    {
        return m_Port;
    }
    // "http://127.0.0.1:<port>" (or https) followed by path.
    std::string Url(const std::string& path) const;
    std::u16string WideUrl(const std::string& path) const;

    std::vector<SRecordedRequest> Requests();
    int Connections() const
    {
        return m_nConnections;
    }

  private:
    void Run();
    void Serve(int fd);

    Handler m_Handler;
    SSL_CTX* m_pTls;
    int m_Listen = -1;
    uint16_t m_Port = 0;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nConnections{0};
    std::mutex m_Lock;
    std::vector<SRecordedRequest> m_Requests;
    std::thread m_Thread;
};

// A port on 127.0.0.1 where nothing listens.
uint16_t ClosedLoopbackPort();

// A self-signed certificate for 127.0.0.1, made afresh, with its server context and the certificate as a
// PEM file that clients may be told to trust.
class CTestCertificate
{
  public:
    CTestCertificate();
    ~CTestCertificate();
    SSL_CTX* Context() const
    {
        return m_pContext;
    }
    const std::string& PemPath() const
    {
        return m_PemPath;
    }

  private:
    SSL_CTX* m_pContext = nullptr;
    std::string m_PemPath;
};
