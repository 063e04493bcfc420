#include "tests/support/ScoringService.h"

#include "base/Text.h"

#include <openssl/evp.h>

#include <cstdio>

namespace
{
using Fields = std::vector<std::pair<std::string, std::string>>;

Fields SplitQuery(const std::string& query)
{
    Fields fields;
    size_t start = 0;
    while (start <= query.size())
    {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string field = query.substr(start, end - start);
        const size_t equals = field.find('=');
        if (!field.empty())
            fields.emplace_back(field.substr(0, equals),
                                equals == std::string::npos ? std::string() : field.substr(equals + 1));
        start = end + 1;
    }
    return fields;
}

const std::string* Find(const Fields& fields, const std::string& key)
{
    for (const auto& [name, value] : fields)
        if (name == key)
            return &value;
    return nullptr;
}

bool ParseInteger(const std::string& text, int64_t& value)
{
    if (text.empty() || text.size() > 18)
        return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return false;
    value = 0;
    for (; i < text.size(); ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    if (text[0] == '-')
        value = -value;
    return true;
}
} // namespace

std::string DecodeSpaces(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text.compare(i, 3, "%20") == 0)
        {
            out += ' ';
            i += 2;
        }
        else
            out += text[i];
    }
    return out;
}

std::string ScoringSignature(const std::string& salt, const std::string& text)
{
    const std::string input = salt + text;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(input.data(), input.size(), digest, &size, EVP_md5(), nullptr);
    std::string hex;
    char byte[3];
    for (unsigned int i = 0; i < size; ++i)
    {
        std::snprintf(byte, sizeof byte, "%02x", digest[i]);
        hex += byte;
    }
    return hex;
}

CScoringService::CScoringService(std::string salt, std::string path)
    : m_Salt(std::move(salt)), m_Path(std::move(path)),
      m_Server([this](const SRecordedRequest& request) { return Handle(request); })
{
}

std::string CScoringService::ServerUrl() const
{
    return m_Server.Url(m_Path);
}

std::u16string CScoringService::WideServerUrl() const
{
    return Utf8ToUtf16(ServerUrl());
}

void CScoringService::AddAccount(const std::string& login, const std::string& password, const std::string& email)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Accounts.push_back({login, password, email});
}

void CScoringService::RefuseEmail(const std::string& email)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_RefusedEmails.insert(email);
}

void CScoringService::AnswerWithStatus(int status, const std::string& body)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_nStatus = status;
    m_StatusBody = body;
}

std::vector<SRecordedRequest> CScoringService::Requests()
{
    return m_Server.Requests();
}

std::vector<SRecordedRequest> CScoringService::Requests(const std::string& action)
{
    std::vector<SRecordedRequest> out;
    const std::string marker = "?action=" + action + "&";
    for (const SRecordedRequest& request : m_Server.Requests())
        if (request.m_Target.find(marker) != std::string::npos)
            out.push_back(request);
    return out;
}

std::vector<std::string> CScoringService::Answers()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Answers;
}

std::vector<SScoringAccount> CScoringService::Accounts()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Accounts;
}

std::vector<SScoringScore> CScoringService::Scores()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Scores;
}

SReply CScoringService::Handle(const SRecordedRequest& request)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::string answer = "-3";
    const std::string& target = request.m_Target;
    const size_t query = m_Path.size() + 1;
    if (m_nStatus != 0)
    {
        m_Answers.push_back(m_StatusBody);
        return HttpReply(m_nStatus, m_StatusBody);
    }
    if (request.m_Method == "GET" && target.compare(0, m_Path.size(), m_Path) == 0 && target.size() > m_Path.size() &&
        target[m_Path.size()] == '?')
    {
        const std::string raw = target.substr(query);
        const size_t crc = raw.find("&crc=");
        const std::string signedQuery = raw.substr(0, crc);
        const Fields fields = SplitQuery(DecodeSpaces(signedQuery));
        const std::string* action = Find(fields, "action");
        if (action && *action == "set_user")
            answer = SetUser(fields);
        else if (action && *action == "set_score" && crc != std::string::npos)
            answer = SetScore(signedQuery, raw.substr(crc + 5), fields);
    }
    m_Answers.push_back(answer);
    return HttpReply(200, answer);
}

std::string CScoringService::SetUser(const Fields& fields)
{
    const std::string* login = Find(fields, "login");
    const std::string* password = Find(fields, "password");
    const std::string* email = Find(fields, "email");
    if (!login || !password || !email || login->empty() || password->empty())
        return "-3";
    for (const SScoringAccount& account : m_Accounts)
        if (account.m_Login == *login)
            return account.m_Password == *password ? "2" : "-1";
    if (m_RefusedEmails.count(*email) || email->find('@') == std::string::npos)
        return "-2";
    m_Accounts.push_back({*login, *password, *email});
    return "1";
}

std::string CScoringService::SetScore(const std::string& signedQuery, const std::string& crc, const Fields& fields)
{
    SScoringScore score;
    const char* const required[] = {"login", "password", "plateforme", "jeu", "version", "date"};
    for (const char* key : required)
        if (!Find(fields, key))
            return "-3";
    score.m_Login = *Find(fields, "login");
    score.m_Platform = *Find(fields, "plateforme");
    score.m_Game = *Find(fields, "jeu");
    score.m_Date = *Find(fields, "date");
    if (!ParseInteger(*Find(fields, "version"), score.m_nVersion))
        return "-3";
    for (size_t level = 1;; ++level)
    {
        const std::string* value = Find(fields, "score" + std::to_string(level));
        const std::string* mode = Find(fields, "mode" + std::to_string(level));
        if (!value && !mode)
            break;
        int64_t seconds = 0;
        if (!value || !mode || !ParseInteger(*value, seconds))
            return "-3";
        score.m_Scores.push_back(seconds);
        score.m_Modes.push_back(*mode);
    }
    if (score.m_Scores.empty())
        return "-3";

    if (crc != ScoringSignature(m_Salt, ServerUrl() + "?" + DecodeSpaces(signedQuery)))
        return "-1";
    const std::string& password = *Find(fields, "password");
    bool known = false;
    for (const SScoringAccount& account : m_Accounts)
        known = known || (account.m_Login == score.m_Login && account.m_Password == password);
    if (!known)
        return "-2";
    m_Scores.push_back(score);
    return "1";
}
