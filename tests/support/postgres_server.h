// A throwaway PostgreSQL server for the tests: a cluster in a temporary
// folder, listening on a Unix socket there and on no TCP port, stopped
// and removed with the object. As root it runs as the user "nobody", since
// the server refuses to run as root.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace rtfreport::test {

class PostgresServer {
 public:
  // Starts the server; when it cannot, Uri() is empty and Problem() says
  // why (no server binaries installed, or a failed start with its log).
  PostgresServer();
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // A connection URI without our parameters: "postgresql:///postgres?host=DIR&user=rtf".
  const std::string& Uri() const { return FUri; }
  const std::string& Problem() const { return FProblem; }
  // Whether the server binaries are missing (as opposed to a failed start).
  bool Absent() const { return FAbsent; }
  // Runs SQL statements; a failure fails the test with the server's message.
  void Exec(const std::string& sql) const;

 private:
  bool Run(const std::vector<std::string>& args) const;

  std::filesystem::path FBin, FDir;
  std::string FUri, FProblem;
  bool FAbsent = false;
  bool FStarted = false;
  unsigned FUid = 0, FGid = 0;
};

}  // namespace rtfreport::test
