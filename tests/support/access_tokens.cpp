#include "access_tokens.h"

#include <QRegularExpression>
#include <QString>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

namespace testsupport {
namespace {

std::mutex tokensMutex;
std::map<unsigned short, std::string> tokens;

} // namespace

void rememberAccessToken(unsigned short port, const std::string& token)
{
    std::lock_guard<std::mutex> lock(tokensMutex);
    tokens[port] = token;
}

void forgetAccessToken(unsigned short port)
{
    std::lock_guard<std::mutex> lock(tokensMutex);
    tokens.erase(port);
}

std::string accessTokenOf(unsigned short port)
{
    std::lock_guard<std::mutex> lock(tokensMutex);
    const auto it = tokens.find(port);
    return it == tokens.end() ? std::string() : it->second;
}

std::string readAccessToken(const std::string& configFile)
{
    std::ifstream file(std::filesystem::path(configFile).parent_path() / "access-token");
    std::string token;
    std::getline(file, token);
    return token;
}

std::vector<std::string> withAccessToken(const std::vector<std::string>& curlArguments)
{
    static const QRegularExpression proxyUrl(QStringLiteral(R"(^http://(127\.0\.0\.1|localhost):(\d+)(/.*)?$)"));
    std::string token;
    for (const std::string& argument : curlArguments) {
        if (argument.rfind("Authorization:", 0) == 0)
            return curlArguments;
        const QRegularExpressionMatch match = proxyUrl.match(QString::fromStdString(argument));
        if (token.empty() && match.hasMatch())
            token = accessTokenOf(static_cast<unsigned short>(match.captured(2).toUShort()));
    }
    if (token.empty())
        return curlArguments;
    std::vector<std::string> arguments = {"-H", "Authorization: Bearer " + token};
    arguments.insert(arguments.end(), curlArguments.begin(), curlArguments.end());
    return arguments;
}

} // namespace testsupport
