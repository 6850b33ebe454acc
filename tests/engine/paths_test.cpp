// Finding the data directory, choosing the save directory, and the options.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/command_line.h"
#include "engine/paths.h"
#include "said.h"

namespace {

// A temporary directory tree, removed afterwards; the working directory and
// the save directory are put back as they were.
class PathsTest : public ::testing::Test {
protected:
    char root_buf[64] = "/tmp/paths_test_XXXXXX";
    std::string root;
    char old_cwd[1024] = "";

    void SetUp() override {
        ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
        ASSERT_NE(mkdtemp(root_buf), nullptr);
        root = root_buf;
    }

    void TearDown() override {
        save_dir_reset();
        EXPECT_EQ(chdir(old_cwd), 0);
        std::string cmd = "rm -rf " + root;
        EXPECT_EQ(system(cmd.c_str()), 0);
    }

    std::string at(const std::string& rel) const { return root + "/" + rel; }

    void make_dir(const std::string& rel) {
        std::string cmd = "mkdir -p " + at(rel);
        ASSERT_EQ(system(cmd.c_str()), 0);
    }

    void make_file(const std::string& rel) {
        FILE* f = fopen(at(rel).c_str(), "wb");
        ASSERT_NE(f, nullptr) << rel;
        fclose(f);
    }

    // The game's data as start-up recognises it.
    void make_data(const std::string& rel) {
        make_dir(rel + "/shaders");
        make_file(rel + "/config.txt");
    }

    // Every path under root, sorted: to see that nothing was left behind.
    std::vector<std::string> tree() const {
        std::vector<std::string> out;
        std::string cmd = "cd " + root + " && find . | sort";
        FILE* p = popen(cmd.c_str(), "r");
        char line[1024];
        while (p && fgets(line, sizeof line, p)) out.push_back(line);
        if (p) pclose(p);
        return out;
    }
};

TEST_F(PathsTest, TheBuildTreeHoldsItsOwnData) {
    char dir[PATH_BUFFER_SIZE];
    ASSERT_TRUE(program_dir(dir, sizeof dir));
    DataDirSearch search;
    data_dir_search(dir, &search);
    EXPECT_EQ(search.found, 0) << dir;
}

TEST_F(PathsTest, DataIsLookedForBesideTheProgramThenInShareTorvane) {
    struct Case {
        const char* name;
        std::vector<std::string> data;   // directories given config.txt and shaders/
        std::vector<std::string> files;  // further plain files
        std::vector<std::string> dirs;   // further directories
        int found;
    } cases[] = {
        {"own directory", {"bin"}, {}, {}, 0},
        {"only the shared one", {"share/torvane"}, {}, {"bin"}, 1},
        {"both: own first", {"bin", "share/torvane"}, {}, {}, 0},
        {"own lacks shaders/", {"share/torvane"}, {"bin/config.txt"}, {}, 1},
        {"own lacks config.txt", {"share/torvane"}, {}, {"bin/shaders"}, 1},
        {"shaders is a file", {}, {"bin/config.txt", "bin/shaders"}, {}, -1},
        {"config.txt is a directory", {}, {}, {"bin/config.txt", "bin/shaders"}, -1},
        {"neither", {}, {}, {"bin", "share"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string cmd = "rm -rf " + root + "/*";
        ASSERT_EQ(system(cmd.c_str()), 0);
        for (const std::string& d : c.dirs) make_dir(d);
        for (const std::string& d : c.data) make_data(d);
        for (const std::string& f : c.files) {
            make_dir(f.substr(0, f.rfind('/')));
            make_file(f);
        }

        DataDirSearch search;
        data_dir_search(at("bin").c_str(), &search);
        EXPECT_EQ(std::string(search.places[0]), at("bin"));
        EXPECT_EQ(std::string(search.places[1]), at("share/torvane"));
        EXPECT_EQ(search.found, c.found);

        said_start();
        bool entered = data_dir_enter(search);
        std::string err = said_text();
        EXPECT_EQ(entered, c.found >= 0);
        if (entered) {
            char cwd[1024];
            ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
            EXPECT_EQ(std::string(cwd), std::string(search.places[c.found]));
            EXPECT_EQ(err, "");
        } else {
            // One line naming both places.
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find(at("bin") + " "), std::string::npos) << err;
            EXPECT_NE(err.find(at("share/torvane")), std::string::npos) << err;
        }
        ASSERT_EQ(chdir(old_cwd), 0);
    }
}

TEST(DataDirSearch, TheSharedPlaceIsBesideTheProgramsParent) {
    struct Case {
        const char* program_dir;
        const char* shared;
    } cases[] = {
        {"/usr/bin", "/usr/share/torvane"}, {"/opt/game/bin/", "/opt/game/share/torvane"},
        {"/bin", "/share/torvane"},         {"/", "/share/torvane"},
        {"bin", "bin/../share/torvane"},
    };
    for (const Case& c : cases) {
        DataDirSearch search;
        data_dir_search(c.program_dir, &search);
        EXPECT_STREQ(search.places[1], c.shared) << c.program_dir;
    }
}

// Directories that cannot be written even by root, as the tests run: a path
// below a plain file can never be made or written.
TEST_F(PathsTest, SaveDirFollowsTheDataDirThenXdgDataHomeThenHome) {
    make_dir("data");
    ASSERT_EQ(chmod(at("data").c_str(), 0755), 0);  // whatever the umask
    make_file("file");
    make_dir("xdg_existing/torvane");
    make_dir("home");
    const std::string unwritable = at("file/data");
    struct Case {
        const char* name;
        std::string data;
        bool portable;          // the data lies in the program's own directory
        std::string xdg, home;  // "<unset>" for an unset variable
        SaveDirKind kind;
        std::string path;  // expected directory ("" for none)
        bool exists;
        std::string problem_has;  // SAVE_DIR_NONE: text the problem names
    } cases[] = {
        {"writable data dir", at("data"), true, at("xdg"), at("home"), SAVE_DIR_BESIDE_DATA,
         at("data"), true, ""},
        // Installed data never holds saves, even where the player (root) may write.
        {"installed data dir", at("data"), false, at("xdg"), at("home"), SAVE_DIR_USER,
         at("xdg/torvane"), false, ""},
        {"installed, XDG unset", at("data"), false, "<unset>", at("home"), SAVE_DIR_USER,
         at("home/.local/share/torvane"), false, ""},
        {"installed, nowhere else", at("data"), false, "", "<unset>", SAVE_DIR_NONE, "", false,
         "installed"},
        {"XDG_DATA_HOME set", unwritable, true, at("xdg"), at("home"), SAVE_DIR_USER,
         at("xdg/torvane"), false, ""},
        {"XDG dir already there", unwritable, true, at("xdg_existing"), at("home"), SAVE_DIR_USER,
         at("xdg_existing/torvane"), true, ""},
        {"XDG_DATA_HOME empty", unwritable, true, "", at("home"), SAVE_DIR_USER,
         at("home/.local/share/torvane"), false, ""},
        {"XDG_DATA_HOME relative", unwritable, true, "rel/xdg", at("home"), SAVE_DIR_USER,
         at("home/.local/share/torvane"), false, ""},
        {"XDG_DATA_HOME unset", unwritable, true, "<unset>", at("home"), SAVE_DIR_USER,
         at("home/.local/share/torvane"), false, ""},
        {"HOME unset, XDG empty", unwritable, true, "", "<unset>", SAVE_DIR_NONE, "", false,
         "XDG_DATA_HOME"},
        {"HOME empty, XDG relative", unwritable, true, "rel", "", SAVE_DIR_NONE, "", false, "HOME"},
        {"HOME relative, XDG unset", unwritable, true, "<unset>", "home", SAVE_DIR_NONE, "", false,
         "HOME"},
        // An absolute XDG_DATA_HOME is used as given, never replaced by HOME.
        {"XDG below a file", unwritable, true, at("file"), at("home"), SAVE_DIR_NONE,
         at("file/torvane"), false, at("file/torvane")},
        {"XDG/torvane is a file", unwritable, true, at("xdg_file"), at("home"), SAVE_DIR_NONE,
         at("xdg_file/torvane"), false, "not a directory"},
    };
    make_dir("xdg_file");
    make_file("xdg_file/torvane");
    const std::vector<std::string> before = tree();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* xdg = c.xdg == "<unset>" ? nullptr : c.xdg.c_str();
        const char* home = c.home == "<unset>" ? nullptr : c.home.c_str();
        SaveDirChoice choice = save_dir_choose(c.data.c_str(), c.portable, xdg, home);
        EXPECT_EQ(choice.kind, c.kind);
        EXPECT_EQ(std::string(choice.path), c.path);
        if (c.kind == SAVE_DIR_NONE) {
            EXPECT_NE(std::string(choice.problem).find(c.problem_has), std::string::npos)
                << choice.problem;
        } else {
            EXPECT_EQ(choice.exists, c.exists);
        }
        // Choosing makes nothing and leaves no probe file behind.
        EXPECT_EQ(tree(), before);
    }
}

// Saves go only where no one else can plant or swap a file: a directory of
// the player's that neither group nor others may write in. Beside the data
// such a directory sends the saves to the user's directory; as the user's
// save directory it turns saving off, named in the problem, and it is never
// changed.
TEST_F(PathsTest, SaveDirsOthersCanWriteInAreNeverUsed) {
    struct Case {
        const char* name;
        mode_t mode;
        bool foreign;  // owned by another user ("nobody"; needs root to arrange)
        const char* problem_has;
    } cases[] = {
        {"mode 0777", 0777, false, "group or others may write in it"},
        {"mode 0770", 0770, false, "group or others may write in it"},
        {"mode 0702", 0702, false, "group or others may write in it"},
        {"sticky 1777", 01777, false, "group or others may write in it"},
        {"another user's, 0700", 0700, true, "it belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.foreign && geteuid() != 0) continue;  // only root can give a directory away
        std::string cmd = "rm -rf " + root + "/*";
        ASSERT_EQ(system(cmd.c_str()), 0);
        make_data("data");
        make_dir("xdg/torvane");
        for (const char* d : {"data", "xdg/torvane"}) {
            ASSERT_EQ(chmod(at(d).c_str(), c.mode), 0);
            if (c.foreign) {
                ASSERT_EQ(chown(at(d).c_str(), 65534, 65534), 0);
            }
        }
        const std::vector<std::string> before = tree();

        SaveDirChoice beside =
            save_dir_choose(at("data").c_str(), true, at("home").c_str(), nullptr);
        EXPECT_EQ(beside.kind, SAVE_DIR_USER);
        EXPECT_EQ(std::string(beside.path), at("home/torvane"));

        SaveDirChoice user = save_dir_choose(at("data").c_str(), false, at("xdg").c_str(), nullptr);
        EXPECT_EQ(user.kind, SAVE_DIR_NONE);
        EXPECT_NE(std::string(user.problem).find(at("xdg/torvane") + ": " + c.problem_has),
                  std::string::npos)
            << user.problem;

        struct stat st;
        ASSERT_EQ(stat(at("xdg/torvane").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);  // never chmod'ed
        EXPECT_EQ(tree(), before);
    }
}

// A data directory installed read-only, seen by a player who is not root
// (root writes anywhere the file system allows). Run as root, as the tests
// usually are, the choice is made in a child process that has become
// "nobody".
TEST_F(PathsTest, AReadOnlyDataDirSendsSavesToXdgDataHome) {
    make_dir("data");
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    ASSERT_EQ(chmod(at("data").c_str(), 0555), 0);
    const std::string data = at("data"), xdg = at("xdg");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        SaveDirChoice choice = save_dir_choose(data.c_str(), true, xdg.c_str(), nullptr);
        bool ok = choice.kind == SAVE_DIR_USER && xdg + "/torvane" == choice.path && !choice.exists;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    chmod(at("data").c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: could not become nobody";
}

TEST(CommandLine, ArgumentsPickOneAction) {
    struct Case {
        std::vector<const char*> args;  // after the program name
        CommandAction action;
        bool fullscreen;
        bool windowed;  // --windowed given last: the saved setting is overridden
        const char* unknown;
        const char* file = nullptr;  // --verify's
    } cases[] = {
        {{}, COMMAND_RUN, false, false, nullptr},
        {{"--windowed"}, COMMAND_RUN, false, true, nullptr},
        {{"--fullscreen"}, COMMAND_RUN, true, false, nullptr},
        {{"--fullscreen", "--windowed"}, COMMAND_RUN, false, true, nullptr},
        {{"--windowed", "--fullscreen"}, COMMAND_RUN, true, false, nullptr},
        {{"--help"}, COMMAND_HELP, false, false, nullptr},
        {{"-h"}, COMMAND_HELP, false, false, nullptr},
        {{"--fullscreen", "--help"}, COMMAND_HELP, true, false, nullptr},
        {{"--version"}, COMMAND_VERSION, false, false, nullptr},
        {{"--version", "--help"}, COMMAND_HELP, false, false, nullptr},
        {{"--bogus"}, COMMAND_UNKNOWN, false, false, "--bogus"},
        {{"--help", "-x", "--nope"}, COMMAND_UNKNOWN, false, false, "-x"},
        {{"play"}, COMMAND_UNKNOWN, false, false, "play"},
        {{"--help=yes"}, COMMAND_UNKNOWN, false, false, "--help=yes"},
        {{"-help"}, COMMAND_UNKNOWN, false, false, "-help"},
        {{""}, COMMAND_UNKNOWN, false, false, ""},
        {{"--verify", "run.tvr"}, COMMAND_VERIFY, false, false, nullptr, "run.tvr"},
        {{"--replay", "run.tvr", "--fullscreen"}, COMMAND_REPLAY, true, false, nullptr, "run.tvr"},
        {{"--verify", "run.tvr", "--config", "c.txt"},
         COMMAND_VERIFY,
         false,
         false,
         nullptr,
         "run.tvr"},
        {{"--config", "c.txt"}, COMMAND_UNKNOWN, false, false, "--config"},
        {{"--replay", "a.tvr", "--verify", "b.tvr"},
         COMMAND_UNKNOWN,
         false,
         false,
         "--verify",
         "a.tvr"},
        {{"--verify", "run.tvr", "--help"}, COMMAND_HELP, false, false, nullptr, "run.tvr"},
        // Without its file --verify is not understood; a second one is one too many.
        {{"--verify"}, COMMAND_UNKNOWN, false, false, "--verify"},
        {{"--verify", "a.tvr", "--verify", "b.tvr"},
         COMMAND_UNKNOWN,
         false,
         false,
         "--verify",
         "a.tvr"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"torvane"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string shown;
        for (const char* a : c.args) shown += std::string(a) + " ";
        CommandLine cl = command_line_parse(int(argv.size()), argv.data());
        EXPECT_EQ(cl.action, c.action) << shown;
        EXPECT_EQ(cl.fullscreen, c.fullscreen) << shown;
        EXPECT_EQ(cl.windowed, c.windowed) << shown;
        if (c.unknown)
            EXPECT_STREQ(cl.unknown, c.unknown) << shown;
        else
            EXPECT_EQ(cl.unknown, nullptr) << shown;
        if (c.file)
            EXPECT_STREQ(cl.file, c.file) << shown;
        else
            EXPECT_EQ(cl.file, nullptr) << shown;
    }
}

// What one command line prints on stdout and stderr, and returns.
struct Answer {
    int code;
    std::string out, err;
};

Answer answer(std::vector<const char*> args, const std::string& program_dir) {
    args.insert(args.begin(), "torvane");
    CommandLine cl = command_line_parse(int(args.size()), args.data());
    char* out_buf = nullptr;
    char* err_buf = nullptr;
    size_t out_size = 0, err_size = 0;
    FILE* out = open_memstream(&out_buf, &out_size);
    FILE* err = open_memstream(&err_buf, &err_size);
    Answer a;
    a.code = command_line_answer(cl, program_dir.c_str(), out, err);
    fclose(out);
    fclose(err);
    a.out.assign(out_buf, out_size);
    a.err.assign(err_buf, err_size);
    free(out_buf);
    free(err_buf);
    return a;
}

// Sets an environment variable for one test and puts it back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    std::string old_;
};

TEST_F(PathsTest, HelpVersionAndUnknownOptionsAnswerWithoutStarting) {
    make_dir("bin");
    make_data("share/torvane");
    ScopedEnv xdg("XDG_DATA_HOME", at("xdg").c_str());
    ScopedEnv home("HOME", at("home").c_str());
    const std::vector<std::string> before = tree();
    const std::string bin = at("bin");
    const std::string keys[] = {"W A S D", "arrows", "drag",      "Escape", "Enter",  "1, 2",
                                "P ",      "Q ",     "Alt+Enter", "M ",     "Gamepad"};
    const std::string options[] = {"--help", "-h", "--version", "--windowed", "--fullscreen"};

    Answer help = answer({"--help"}, bin);
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.find("torvane"), 0u);  // the description comes first
    EXPECT_NE(help.out.find("Usage:"), std::string::npos);
    for (const std::string& k : keys) EXPECT_NE(help.out.find(k), std::string::npos) << k;
    for (const std::string& o : options) EXPECT_NE(help.out.find(o), std::string::npos) << o;
    // The data is found in the shared place: an installed program, whose
    // saves go to the user's directory even though the shared place is
    // writable here (as /usr/share is for root).
    EXPECT_NE(help.out.find("data   " + at("share/torvane") + "\n"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("saves  " + at("xdg/torvane") + " (made at the first save)\n"),
              std::string::npos)
        << help.out;
    EXPECT_EQ(help.out.find(at("home")), std::string::npos) << help.out;

    Answer version = answer({"--version"}, bin);
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, std::string("torvane ") + program_version() + "\n");
    EXPECT_EQ(version.err, "");
    int major = -1, minor = -1, patch = -1, used = 0;
    EXPECT_EQ(sscanf(program_version(), "%d.%d.%d%n", &major, &minor, &patch, &used), 3);
    EXPECT_EQ(size_t(used), strlen(program_version()));

    Answer unknown = answer({"--bogus"}, bin);
    EXPECT_EQ(unknown.code, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err.substr(0, unknown.err.find('\n')), "torvane: unknown option '--bogus'");
    EXPECT_NE(unknown.err.find(help.out), std::string::npos);  // the whole help follows

    Answer run = answer({}, bin);
    EXPECT_EQ(run.code, -1);
    EXPECT_EQ(run.out + run.err, "");

    // No data anywhere: help still answers, naming where it looked.
    Answer lost = answer({"-h"}, at("elsewhere/bin"));
    EXPECT_EQ(lost.code, 0);
    EXPECT_NE(lost.out.find(at("elsewhere/bin")), std::string::npos);
    EXPECT_NE(lost.out.find(at("elsewhere/share/torvane")), std::string::npos);

    EXPECT_EQ(tree(), before);  // nothing made, no probe left
}

// An unknown argument is echoed with its control characters (and anything
// else outside printable ASCII) escaped: a terminal escape sequence in it
// must not reach the user's terminal.
TEST_F(PathsTest, UnknownArgumentsAreEchoedEscaped) {
    make_data("bin");
    struct Case {
        std::string arg;
        std::string shown;
    } cases[] = {
        {"--bogus", "--bogus"},
        {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},      // retitles a terminal
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},  // recolours it
        {"a\nb\rc\td", "a\\x0ab\\x0dc\\x09d"},
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},  // a C1 control in UTF-8
        {"back\\slash", "back\\\\slash"},
        {std::string(300, 'x'), std::string(200, 'x') + "..."},
    };
    for (const Case& c : cases) {
        Answer a = answer({c.arg.c_str()}, at("bin"));
        EXPECT_EQ(a.code, 2);
        const std::string first = a.err.substr(0, a.err.find('\n'));
        EXPECT_EQ(first, "torvane: unknown option '" + c.shown + "'");
        EXPECT_EQ(a.err.find('\x1b'), std::string::npos);
    }
}

}  // namespace
