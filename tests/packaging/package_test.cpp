// The Debian package CPack makes from this build tree, inspected as Debian's tools see it.

#include "support/command.h"
#include "support/file_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;

using testsupport::CommandResult;
using testsupport::runCommand;

// VPP_VERSION is set at compile time. The package file name, the Version field, the changelog
// header and the program's --version output are all compared to it.
const std::string version = VPP_VERSION;
// Time limit for the two slow commands, cpack and lintian.
const std::chrono::minutes slow(20);

// Joins standard output and errors for failure messages.
std::string describe(const CommandResult& result) { return result.output + result.errors; }

class DebianPackage : public ::testing::Test
{
protected:
    // One package for all tests: making it is the slow part.
    static void SetUpTestSuite()
    {
        // mkdtemp replaces the trailing XXXXXX in place with a unique name and creates that
        // directory; pattern.data() gives it writable characters.
        std::string pattern = (fs::temp_directory_path() / "vpp-package-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        work = pattern;
        // CPack reads the build tree's config and writes the package into the new directory.
        const CommandResult made =
            runCommand({VPP_CPACK, "--config", VPP_BINARY_DIR "/CPackConfig.cmake", "-B", work.string()}, {}, nullptr,
                       slow);
        ASSERT_EQ(made.exitStatus, 0) << describe(made);
        // Expects the name package_version_architecture.deb; any other name fails here.
        deb = work / ("velmar-portal-proxy_" + version + "_amd64.deb");
        ASSERT_TRUE(fs::exists(deb)) << describe(made);
        root = work / "root";
        // Unpacked once, so tests can read files and their modes directly.
        const CommandResult extracted = runCommand({"dpkg-deb", "-x", deb.string(), root.string()});
        ASSERT_EQ(extracted.exitStatus, 0) << describe(extracted);
    }

    static void TearDownTestSuite()
    {
        // The error_code overload keeps teardown from throwing when the directory is already gone.
        std::error_code ignored;
        fs::remove_all(work, ignored);
    }

    static std::string field(const std::string& name)
    {
        // dpkg-deb -f prints one control field's value with a trailing newline, which is why
        // callers compare against text ending in "\n".
        const CommandResult result = runCommand({"dpkg-deb", "-f", deb.string(), name});
        EXPECT_EQ(result.exitStatus, 0) << describe(result);
        return result.output;
    }

    static fs::path work;
    static fs::path deb;
    static fs::path root;
};

fs::path DebianPackage::work;
fs::path DebianPackage::deb;
fs::path DebianPackage::root;

TEST_F(DebianPackage, HoldsTheProgramsTheServiceTheDesktopEntryAndTheDocumentsAndNothingElse)
{
    // Every regular file in the package with its mode; a missing or an extra file fails the map
    // comparison.
    const std::map<std::string, unsigned> expected = {
        {"./usr/bin/velmar-portal-proxy", 0755},
        {"./usr/bin/nxcsp-admin", 0755},
        {"./usr/lib/systemd/user/velmar-portal-proxy.service", 0644},
        {"./usr/share/applications/velmar-portal-proxy.desktop", 0644},
        {"./usr/libexec/velmar-portal-proxy/open-portal", 0755},
        {"./usr/share/man/man1/velmar-portal-proxy.1.gz", 0644},
        {"./usr/share/man/man1/nxcsp-admin.1.gz", 0644},
        {"./usr/share/doc/velmar-portal-proxy/copyright", 0644},
        {"./usr/share/doc/velmar-portal-proxy/changelog.gz", 0644},
    };
    const CommandResult listed = runCommand({"dpkg-deb", "-c", deb.string()});
    ASSERT_EQ(listed.exitStatus, 0) << describe(listed);
    std::map<std::string, unsigned> files;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);) {
        // "-rwxr-xr-x root/root 123 2026-01-01 00:00 ./usr/bin/x"; directories start with "d".
        if (line.empty() || line[0] == 'd')
            continue;
        // Every file must be owned by root in the archive.
        EXPECT_NE(line.find(" root/root "), std::string::npos) << line;
        // Cut from the last " ./", with +1 skipping the space, so spaces in earlier columns don't
        // matter: the sample line gives "./usr/bin/x".
        const std::string path = line.substr(line.rfind(" ./") + 1);
        // The mode is taken from the extracted copy and masked to permission bits, giving 0755 for
        // the programs.
        files[path] = static_cast<unsigned>(fs::status(root / path).permissions() & fs::perms::mask);
    }
    EXPECT_EQ(files, expected);
}

TEST_F(DebianPackage, DependsOnTheLibrariesItLinksAndOnTheGostEngine)
{
    EXPECT_EQ(field("Package"), "velmar-portal-proxy\n");
    // Ends with the newline dpkg-deb prints after the field.
    EXPECT_EQ(field("Version"), version + "\n");
    EXPECT_EQ(field("Architecture"), "amd64\n");
    const std::string depends = field("Depends");
    // Computed by dpkg-shlibdeps from the programs' libraries, each with a version.
    for (const char* library : {"libqt5core5a (>=", "libqt5xml5 (>=", "libssl3 (>=", "libpoconet", "libc6 (>="})
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
    // Loaded at run time, so named by hand.
    EXPECT_NE(depends.find("libengine-gost-openssl"), std::string::npos) << depends;
    // xdg-utils is only recommended, not required.
    EXPECT_NE(field("Recommends").find("xdg-utils"), std::string::npos);
}

TEST_F(DebianPackage, ItsChangelogNamesItsVersion)
{
    const CommandResult changelog =
        runCommand({"gzip", "-dc", (root / "usr/share/doc/velmar-portal-proxy/changelog.gz").string()});
    ASSERT_EQ(changelog.exitStatus, 0) << describe(changelog);
    // The first line of the decompressed changelog must be the Debian header for this exact
    // version.
    EXPECT_EQ(changelog.output.substr(0, changelog.output.find('\n')),
              "velmar-portal-proxy (" + version + ") bookworm; urgency=medium");
}

TEST_F(DebianPackage, LintianFindsNoErrorOrWarning)
{
    // --fail-on error,warning makes lintian exit non-zero if either kind of tag is found.
    const CommandResult lintian =
        runCommand({"lintian", "--fail-on", "error,warning", deb.string()}, {}, nullptr, slow);
    EXPECT_EQ(lintian.exitStatus, 0) << describe(lintian);
    // What lintian still has to say (informational tags) goes to the test's log.
    std::cout << describe(lintian);
}

TEST_F(DebianPackage, SystemdAcceptsTheUserUnit)
{
    // systemd-analyze checks that the program and the manual page the unit names exist; they are
    // the package's, not yet installed: the unit is checked as a copy that starts the extracted
    // program, with the extracted manual pages.
    const fs::path checked = work / "unit";
    // A private runtime directory, mode 0700 through owner_all, given as XDG_RUNTIME_DIR to
    // systemd-analyze --user.
    const fs::path runtime = work / "runtime";
    fs::create_directories(checked);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    std::string unit = testsupport::fileText(root / "usr/lib/systemd/user/velmar-portal-proxy.service");
    const std::string program = "ExecStart=/usr/bin/velmar-portal-proxy";
    ASSERT_NE(unit.find(program), std::string::npos) << unit;
    // Only the first ExecStart line is rewritten, to point at the extracted program.
    unit.replace(unit.find(program), program.size(), "ExecStart=" + (root / "usr/bin/velmar-portal-proxy").string());
    {
        // The temporary stream closes at the end of the block, so the file is complete before
        // systemd-analyze reads it.
        std::ofstream(checked / "velmar-portal-proxy.service") << unit;
    }
    const CommandResult verified =
        runCommand({"systemd-analyze", "--user", "verify", (checked / "velmar-portal-proxy.service").string()},
                   {"XDG_RUNTIME_DIR=" + runtime.string(), "MANPATH=" + (root / "usr/share/man").string()});
    EXPECT_EQ(verified.exitStatus, 0) << describe(verified);
    // Empty output also catches warnings printed with exit status 0.
    EXPECT_EQ(describe(verified), "");
}

TEST_F(DebianPackage, TheDesktopEntryIsValidAndStartsTheLauncherOfThePackage)
{
    const fs::path entry = root / "usr/share/applications/velmar-portal-proxy.desktop";
    const CommandResult validated = runCommand({"desktop-file-validate", entry.string()});
    EXPECT_EQ(validated.exitStatus, 0) << describe(validated);
    // As with the unit, empty output catches warnings the validator prints while exiting with 0.
    EXPECT_EQ(describe(validated), "");
    const std::string text = testsupport::fileText(entry);
    EXPECT_NE(text.find("\nName=Портал документооборота\n"), std::string::npos) << text;
    // The newlines on both sides require whole lines, not just a prefix.
    EXPECT_NE(text.find("\nExec=/usr/libexec/velmar-portal-proxy/open-portal\n"), std::string::npos) << text;
}

TEST_F(DebianPackage, ItsStrippedProgramsRun)
{
    // Runs the extracted programs themselves; --version must print exactly the package version.
    const CommandResult proxy = runCommand({(root / "usr/bin/velmar-portal-proxy").string(), "--version"});
    EXPECT_EQ(proxy.exitStatus, 0) << describe(proxy);
    EXPECT_EQ(proxy.output, version + "\n");
    const CommandResult admin = runCommand({(root / "usr/bin/nxcsp-admin").string(), "--help"});
    EXPECT_EQ(admin.exitStatus, 0) << describe(admin);
    // The admin tool's help must name its pfx option.
    EXPECT_NE(admin.output.find("--pfx FILE.pfx"), std::string::npos) << admin.output;
}

} // namespace
