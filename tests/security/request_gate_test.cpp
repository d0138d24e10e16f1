#include "security/request_gate.h"

#include <Poco/Net/HTTPRequest.h>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using tessel::security::AccessDecision;
using tessel::security::Destination;
using tessel::security::RequestGate;

const std::string token = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const RequestGate gate(QStringLiteral("192.168.7.5"), 8000, token);

struct Header
{
    std::string name;
    std::string value;
};

Poco::Net::HTTPRequest request(const std::string& method, const std::string& target, std::vector<Header> headers)
{
    Poco::Net::HTTPRequest made(method, target, Poco::Net::HTTPMessage::HTTP_1_1);
    for (const Header& header : headers)
        made.add(header.name, header.value);
    return made;
}

const Header bearer = {"Authorization", "Bearer 00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"};

struct HostCase
{
    const char* host; // nullptr: no Host header
    bool passes;
};

void PrintTo(const HostCase& c, std::ostream* out)
{
    *out << (c.host ? c.host : "(none)");
}

class HostNamesTheProxy : public testing::TestWithParam<HostCase>
{
};

TEST_P(HostNamesTheProxy, OrIsMisdirected)
{
    const HostCase& c = GetParam();
    for (const Destination destination : {Destination::Local, Destination::Portal}) {
        std::vector<Header> headers = {bearer};
        if (c.host)
            headers.push_back({"Host", c.host});
        const AccessDecision decision = gate.check(request("GET", "/local/rest/v1/ping", headers), destination);
        if (c.passes) {
            EXPECT_EQ(decision.action, AccessDecision::Action::Pass);
        } else {
            EXPECT_EQ(decision.status, 421);
            EXPECT_FALSE(decision.warning.isEmpty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostNamesTheProxy,
                         testing::Values(HostCase{"localhost:8000", true}, HostCase{"LocalHost:8000", true},
                                         HostCase{"127.0.0.1:8000", true}, HostCase{"[::1]:8000", true},
                                         HostCase{"192.168.7.5:8000", true}, HostCase{"attacker.example:8000", false},
                                         HostCase{"attacker.localhost:8000", false}, HostCase{"127.0.0.1:8001", false},
                                         HostCase{"localhost", false}, HostCase{"localhost:", false},
                                         HostCase{"", false}, HostCase{nullptr, false},
                                         HostCase{"localhost:8000.evil", false}, HostCase{"[::1]", false},
                                         HostCase{"10.0.0.1:8000", false}));

struct SiteCase
{
    const char* name;
    std::string method;
    std::vector<Header> headers;
    bool passesLocal;
    bool passesToPortal;
};

void PrintTo(const SiteCase& c, std::ostream* out)
{
    *out << c.name;
}

class OnlyOwnPages : public testing::TestWithParam<SiteCase>
{
};

TEST_P(OnlyOwnPages, ReachTheProxy)
{
    const SiteCase& c = GetParam();
    std::vector<Header> headers = c.headers;
    headers.push_back({"Host", "localhost:8000"});
    headers.push_back(bearer);
    const AccessDecision local = gate.check(request(c.method, "/local/rest/v1/settings", headers), Destination::Local);
    const AccessDecision portal = gate.check(request(c.method, "/documents", headers), Destination::Portal);
    EXPECT_EQ(local.action == AccessDecision::Action::Pass, c.passesLocal);
    EXPECT_EQ(portal.action == AccessDecision::Action::Pass, c.passesToPortal);
    for (const AccessDecision* refused : {&local, &portal}) {
        if (refused->action != AccessDecision::Action::Pass) {
            EXPECT_EQ(refused->status, 403);
        }
    }
}

const Header ownOrigin = {"Origin", "http://localhost:8000"};
const Header foreignOrigin = {"Origin", "http://attacker.localhost:18950"};
const Header navigate = {"Sec-Fetch-Mode", "navigate"};
const Header noCors = {"Sec-Fetch-Mode", "no-cors"};

INSTANTIATE_TEST_SUITE_P(
    Sites, OnlyOwnPages,
    testing::Values(
        SiteCase{"NoOriginAtAll", "POST", {}, true, true},
        SiteCase{"OwnOrigin", "POST", {ownOrigin, {"Sec-Fetch-Site", "same-origin"}}, true, true},
        SiteCase{"OwnOriginOtherName", "POST", {{"Origin", "http://127.0.0.1:8000"}}, false, false},
        SiteCase{"TypedAddress", "GET", {{"Sec-Fetch-Site", "none"}, navigate}, true, true},
        SiteCase{"ForeignFormPost", "POST", {foreignOrigin, {"Sec-Fetch-Site", "cross-site"}, navigate}, false, false},
        SiteCase{"ForeignNoCorsFetch", "POST", {foreignOrigin, {"Sec-Fetch-Site", "cross-site"}, noCors}, false,
                 false},
        SiteCase{"ForeignImage", "GET", {{"Sec-Fetch-Site", "cross-site"}, noCors}, false, false},
        SiteCase{"ForeignLink", "GET", {{"Sec-Fetch-Site", "cross-site"}, navigate}, false, true},
        SiteCase{"ForeignLinkHead", "HEAD", {{"Sec-Fetch-Site", "cross-site"}, navigate}, false, true},
        SiteCase{"SameSiteImage", "GET", {{"Sec-Fetch-Site", "same-site"}, noCors}, false, false},
        SiteCase{"SameSiteLink", "GET", {{"Sec-Fetch-Site", "same-site"}, navigate}, false, true},
        SiteCase{"ForeignOriginWithoutFetchMetadata", "POST", {foreignOrigin}, false, false},
        SiteCase{"NullOrigin", "POST", {{"Origin", "null"}}, false, false},
        SiteCase{"Preflight", "OPTIONS", {ownOrigin, {"Access-Control-Request-Method", "PUT"}}, false, false},
        SiteCase{"PrivateNetworkPreflight", "OPTIONS",
                 {foreignOrigin, {"Access-Control-Request-Method", "GET"},
                  {"Access-Control-Request-Private-Network", "true"}},
                 false, false}),
    [](const testing::TestParamInfo<SiteCase>& info) { return info.param.name; });

TEST(AccessToken, ACookieOrTheHeaderLetsInAndNothingElseDoes)
{
    const std::string cookie = std::string("velmar_proxy_token=") + token;
    const struct
    {
        std::vector<Header> headers;
        bool passes;
    } cases[] = {
        {{}, false},
        {{bearer}, true},
        {{{"Authorization", "bearer 00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"}}, true},
        {{{"Authorization", "Bearer 00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff0"}}, false},
        {{{"Authorization", "Bearer 00112233445566778899aabbccddeeff00112233445566778899aabbccddeefe"}}, false},
        {{{"Authorization", "Basic dXNlcjpwYXNz"}}, false},
        {{{"Cookie", cookie}}, true},
        {{{"Cookie", "session=1; " + cookie + "; other=2"}}, true},
        {{{"Cookie", "velmar_proxy_token=wrong"}}, false},
        {{{"Cookie", "x" + cookie}}, false},
    };
    for (const auto& c : cases) {
        std::vector<Header> headers = c.headers;
        headers.push_back({"Host", "localhost:8000"});
        const AccessDecision decision = gate.check(request("POST", "/local/rest/v1/settings", headers), Destination::Local);
        EXPECT_EQ(decision.action == AccessDecision::Action::Pass, c.passes)
            << (c.headers.empty() ? std::string("(none)") : c.headers[0].value);
        if (!c.passes) {
            EXPECT_EQ(decision.status, 401);
            EXPECT_EQ(decision.contentType, "text/plain; charset=utf-8");
        }
    }
}

TEST(AccessToken, ANavigationWithoutItGetsThePageThatSaysHowToOpenThePortal)
{
    for (const std::vector<Header>& headers :
         {std::vector<Header>{{"Host", "localhost:8000"}, navigate},
          std::vector<Header>{{"Host", "localhost:8000"}, {"Accept", "text/html,application/xhtml+xml"}}}) {
        const AccessDecision decision = gate.check(request("GET", "/webclient/", headers), Destination::Portal);
        EXPECT_EQ(decision.status, 401);
        EXPECT_EQ(decision.contentType, "text/html; charset=utf-8");
        EXPECT_NE(decision.body.find("velmar-portal-proxy --url"), std::string::npos);
        EXPECT_NE(decision.body.find("Портал документооборота"), std::string::npos);
    }
}

TEST(AccessToken, InTheQueryItBecomesTheCookieAndTheSameTargetWithoutIt)
{
    const struct
    {
        std::string target;
        std::string location;
    } cases[] = {
        {"/?token=" + token, "/"},
        {"/webclient/docs?a=1&token=" + token + "&b=%20x", "/webclient/docs?a=1&b=%20x"},
        {"/local/?token=" + token, "/local/"},
    };
    for (const auto& c : cases) {
        const AccessDecision decision =
            gate.check(request("GET", c.target, {{"Host", "localhost:8000"}, navigate}), Destination::Portal);
        ASSERT_EQ(decision.action, AccessDecision::Action::SetCookie) << c.target;
        EXPECT_EQ(decision.status, 302);
        EXPECT_EQ(decision.location, c.location);
        EXPECT_EQ(decision.cookie, "velmar_proxy_token=" + token + "; HttpOnly; SameSite=Lax; Path=/");
    }
    // A wrong token in the query is no token; a POST does not trade one for the cookie.
    EXPECT_EQ(gate.check(request("GET", "/?token=abc", {{"Host", "localhost:8000"}}), Destination::Local).status, 401);
    EXPECT_EQ(gate.check(request("POST", "/local/rest/v1/ping?token=" + token, {{"Host", "localhost:8000"}}),
                         Destination::Local)
                  .status,
              401);
}

} // namespace
