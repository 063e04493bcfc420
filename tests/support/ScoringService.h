// A scoring web service for the tests, on a loopback server of its own: it answers the game's set_user and
// set_score requests as a real service would, keeps the accounts and the scores it stored, and records every
// request.
//
// It checks a set_score signature by rebuilding the signed text itself: its own server address, "?", the
// query up to "&crc=" with "%20" turned back into a space (and nothing else decoded), MD5 over the salt
// followed by that text (computed with OpenSSL, not with the game's digest).
//
// Answers: set_user "1" a new account (stored), "2" a known login with this password, "-1" a known login
// with another password, "-2" a refused e-mail; set_score "1" stored, "-1" a bad signature, "-2" an unknown
// account or a wrong password, "-3" a malformed request. Any other request gets "-3".
#pragma once

#include "tests/support/LoopbackServer.h"

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct SScoringAccount
{
    std::string m_Login, m_Password, m_Email;
};

struct SScoringScore
{
    std::string m_Login, m_Platform, m_Game, m_Date;
    int64_t m_nVersion = 0;
    std::vector<int64_t> m_Scores; // score1, score2, ...
    std::vector<std::string> m_Modes;
};

class CScoringService
{
  public:
    // salt: the three letters it signs with; path: where the service stands on the server.
    explicit CScoringService(std::string salt, std::string path = "/scoring.php");

    // "http://127.0.0.1:<port><path>": the address the game is to be given (WEB_SCORING_SERVER_URL).
    std::string ServerUrl() const;
    std::u16string WideServerUrl() const;

    void AddAccount(const std::string& login, const std::string& password, const std::string& email);
    // An e-mail address set_user refuses with "-2".
    void RefuseEmail(const std::string& email);
    // From now on every request is answered with this HTTP status and the body (0: the service again).
    void AnswerWithStatus(int status, const std::string& body = "");

    // Every request, in order, as it came.
    std::vector<SRecordedRequest> Requests();
    // What the service answered, one body per request.
    std::vector<std::string> Answers();
    std::vector<SScoringAccount> Accounts();
    std::vector<SScoringScore> Scores();
    // The set_score requests, or the set_user ones, among the requests.
    std::vector<SRecordedRequest> Requests(const std::string& action);

  private:
    SReply Handle(const SRecordedRequest& request);
    std::string SetUser(const std::vector<std::pair<std::string, std::string>>& fields);
    std::string SetScore(const std::string& signedQuery, const std::string& crc,
                         const std::vector<std::pair<std::string, std::string>>& fields);

    std::string m_Salt;
    std::string m_Path;
    std::mutex m_Lock;
    std::vector<SScoringAccount> m_Accounts;
    std::set<std::string> m_RefusedEmails;
    std::vector<SScoringScore> m_Scores;
    std::vector<std::string> m_Answers;
    int m_nStatus = 0;
    std::string m_StatusBody;
    CLoopbackServer m_Server; // last: its thread may call Handle as soon as it is made
};

// Every "%20" of text as a space; nothing else is decoded.
std::string DecodeSpaces(const std::string& text);
// MD5 of the salt followed by text, as 32 lowercase hexadecimal digits.
std::string ScoringSignature(const std::string& salt, const std::string& text);
