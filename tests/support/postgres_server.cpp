/*
 * Creates a PostgreSQL cluster in a temporary folder, starts it, and tears it down with the
 * object. The constructor finds the binaries, makes the folder, then runs initdb and pg_ctl
 * through Run, which forks and waits for each command. Each step that fails leaves a message in
 * FProblem and returns early, so FUri is filled in only once the server is up.
 */
#include "support/postgres_server.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace rtfreport::test {

namespace {

// The newest installed server's binaries (/usr/lib/postgresql/N/bin).
std::filesystem::path ServerBin() {
  std::filesystem::path best;
  std::error_code ec;
  // With an error code, a missing folder gives an empty loop and so an empty path instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
    const auto bin = entry.path() / "bin";
    // Versions are compared as numbers, so 10 beats 9, which it would not as text.
    if (std::filesystem::exists(bin / "initdb") && std::filesystem::exists(bin / "pg_ctl") &&
        (best.empty() || std::stoi(entry.path().filename().string()) >
                             std::stoi(best.parent_path().filename().string())))
      best = bin;
  }
  return best;
}

}  // namespace

// In a child: as `nobody` when we are root, output to the log.
bool PostgresServer::Run(const std::vector<std::string>& args) const {
  const std::string log = (FDir / "commands.log").string();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    // The groups go first: once setuid has given up root, the process may no longer change them.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(FGid) != 0 || setuid(FUid) != 0))
      _exit(126);
    // The inherited working folder may be one the lesser user cannot enter.
    if (chdir(FDir.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffers the child copied
    // from the test process.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

PostgresServer::PostgresServer() {
  FBin = ServerBin();
  if (FBin.empty()) {
    FAbsent = true;
    FProblem =
        "the PostgreSQL server binaries (/usr/lib/postgresql/*/bin/initdb, pg_ctl) are not "
        "installed: Debian package postgresql";
    return;
  }
  std::string dir = (std::filesystem::temp_directory_path() / "rtfreport-pg-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so dir holds the real name from here on. The folder is
  // open to its owner alone, which is why it is handed to nobody below.
  if (mkdtemp(dir.data()) == nullptr) {
    FProblem = "cannot make a temporary folder";
    return;
  }
  FDir = dir;
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr || chown(dir.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
      FProblem = "running as root, and cannot hand the server's folder to the user nobody";
      return;
    }
    FUid = nobody->pw_uid;
    FGid = nobody->pw_gid;
  }
  const std::string data = (FDir / "data").string();
  // pg_ctl runs only if initdb succeeded, and -w makes it wait until the server is ready. FStarted
  // therefore tells the destructor whether there is a server to stop.
  const bool ok =
      Run({(FBin / "initdb").string(), "-D", data, "-U", "rtf", "-A", "trust", "-E", "UTF8",
           "--no-locale", "--no-sync"}) &&
      (FStarted = Run(
           {(FBin / "pg_ctl").string(), "-D", data, "-l", (FDir / "server.log").string(), "-w",
            "-o", "-c listen_addresses='' -k " + dir + " -c fsync=off -c TimeZone=UTC", "start"}));
  if (!ok) {
    std::ostringstream logs;
    for (const char* name : {"commands.log", "server.log"}) {
      std::ifstream in(FDir / name);
      logs << in.rdbuf();
    }
    FProblem = "the test server did not start:\n" + logs.str();
    return;
  }
  FUri = "postgresql:///postgres?host=" + dir + "&user=rtf";
}

PostgresServer::~PostgresServer() {
  // An immediate stop skips the orderly shutdown, which is fine for data about to be deleted; -w
  // waits, so the server is gone before its folder is.
  if (FStarted)
    Run({(FBin / "pg_ctl").string(), "-D", (FDir / "data").string(), "-m", "immediate", "-w",
         "stop"});
  std::error_code ec;
  if (!FDir.empty()) std::filesystem::remove_all(FDir, ec);
}

void PostgresServer::Exec(const std::string& sql) const {
  PGconn* conn = PQconnectdb(FUri.c_str());
  ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
  PGresult* r = PQexec(conn, sql.c_str());
  // Only statements that return no rows pass: a SELECT gives PGRES_TUPLES_OK and fails the test.
  EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQresultErrorMessage(r);
  PQclear(r);
  PQfinish(conn);
}

}  // namespace rtfreport::test
