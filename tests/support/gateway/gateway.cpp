// The test stand-in of the maker's database service: a TLS server on 127.0.0.1 that takes one
// "call <procedure>(<args>);\n" line per exchange, runs it as a prepared CALL with bound values
// on MariaDB (by an account that may only execute the procedures), and answers with the rows:
// fields separated by tabs, each row ended by a newline, the reply ended by an empty line.
// Refusals and server errors are one "ERROR <n>: <text>" line; a database that cannot be reached
// answers "ERROR 2003: Can't connect to MySQL server". Every call is logged.
//
// qgateway --cert F --key F --socket PATH --user NAME --password-file F --database NAME
//          --log F --port-file F [--port N]
#include <arpa/inet.h>
#include <mysql.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "calls.h"

namespace {

constexpr size_t kMaxLine = 0x100000;     // the client's send buffer
constexpr size_t kReadChunk = 16384;
constexpr int kListenBacklog = 16;
constexpr unsigned kErrRefused = 1064;    // a line that is not a call
constexpr unsigned kErrUnknown = 1305;    // a procedure not offered
constexpr unsigned kErrArgCount = 1318;   // wrong number of values
constexpr unsigned kErrDown = 2003;
const unsigned kLostErrors[] = {2002, 2003, 2006, 2013};  // the connection to the database is gone

struct Options {
  std::string cert, key, socket, user, passwordFile, database, log, portFile;
  int port = 0;
};

// main fills g_opt and g_password before the first thread starts and they are only read after
// that, so they need no lock.
Options g_opt;
std::string g_password;
std::mutex g_logLock;
FILE* g_log = nullptr;

// Without a log file this does nothing. The time is taken while the lock is held, so lines of
// different connections stand in the order of their stamps, and each is flushed at once for
// readers in other processes.
void Log(const std::string& peer, const std::string& line, const std::string& outcome) {
  std::lock_guard<std::mutex> hold(g_logLock);
  if (!g_log) return;
  time_t now = time(nullptr);
  struct tm tmv;
  gmtime_r(&now, &tmv);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tmv);
  fprintf(g_log, "%s %s %s -> %s\n", stamp, peer.c_str(), line.c_str(), outcome.c_str());
  fflush(g_log);
}

// The first newline ends the error line and the second makes the empty line that ends the reply,
// as it does after rows.
std::string ErrorReply(unsigned code, const std::string& text) {
  return "ERROR " + std::to_string(code) + ": " + text + "\n\n";
}

std::string DownReply(const char* why) {
  return ErrorReply(kErrDown, std::string("Can't connect to MySQL server (") + why + ")");
}

bool IsLost(unsigned err) {
  for (unsigned e : kLostErrors)
    if (e == err) return true;
  return false;
}

// A field's text in a reply: tabs and newlines would end the field or row early.
void AppendField(std::string* out, const char* data, unsigned long len) {
  // Each such character becomes one space, so the text keeps its length.
  for (unsigned long i = 0; i < len; ++i) {
    char c = data[i];
    out->push_back(c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
  }
}

// One database connection per client connection, with its prepared calls.
class Database {
 public:
  ~Database() { Drop(); }

  // Runs the call; the reply text, ending in an empty line.
  std::string Run(const qgate::Call& call, std::string* outcome) {
    // The database may have closed a connection that sat idle, which shows only when the next call
    // fails. The first such failure drops the connection and tries once more on a new one; the
    // second gives up.
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (!db_ && !Connect()) {
        *outcome = "database down";
        // The bracketed part is the client library's own error number: a failure 2002 is answered
        // as "ERROR 2003: Can't connect to MySQL server (2002)".
        return DownReply(mysql_error_text_.c_str());
      }
      unsigned err = 0;
      std::string reply = Execute(call, &err, outcome);
      // err is still 0 after a call that worked, and an ordinary SQL error is not in the lost
      // list, so both return here without a second try.
      if (!IsLost(err)) return reply;
      Drop();
    }
    *outcome = "database lost";
    return DownReply("lost");
  }

 private:
  bool Connect() {
    db_ = mysql_init(nullptr);
    if (!db_) return false;
    // With a null host and port 0 the connection goes through the socket path given in the
    // options.
    if (!mysql_real_connect(db_, nullptr, g_opt.user.c_str(), g_password.c_str(),
                            g_opt.database.c_str(), 0, g_opt.socket.c_str(), 0)) {
      // The number is read before mysql_close, which frees the handle that holds it.
      mysql_error_text_ = std::to_string(mysql_errno(db_));
      mysql_close(db_);
      db_ = nullptr;
      return false;
    }
    return true;
  }

  void Drop() {
    // Prepared statements belong to one connection. They are closed before it and the map is
    // emptied, so that a new connection prepares its own instead of finding stale pointers.
    for (auto& kv : stmts_) mysql_stmt_close(kv.second);
    stmts_.clear();
    if (db_) mysql_close(db_);
    db_ = nullptr;
  }

  // Prepares a procedure's call on first use and keeps it for the life of the connection. The name
  // alone can be the key because ParseCall lets through just one number of values per procedure.
  // Only names found in kProcedures reach the SQL text; the values are bound separately.
  MYSQL_STMT* Prepared(const qgate::Call& call, unsigned* err, std::string* text) {
    auto it = stmts_.find(call.procedure);
    if (it != stmts_.end()) return it->second;
    std::string sql = "CALL " + call.procedure + "(";
    // One placeholder per value, with a comma before each but the first: four values give
    // "(?,?,?,?)", none gives "()".
    for (size_t i = 0; i < call.values.size(); ++i) sql += i ? ",?" : "?";
    sql += ")";
    MYSQL_STMT* st = mysql_stmt_init(db_);
    if (!st) {
      *err = mysql_errno(db_);
      *text = mysql_error(db_);
      return nullptr;
    }
    if (mysql_stmt_prepare(st, sql.c_str(), sql.size()) != 0) {
      *err = mysql_stmt_errno(st);
      *text = mysql_stmt_error(st);
      // The error number and text were copied above, since both live in the statement that is
      // closed here. It was not yet in the map, so nothing else refers to it.
      mysql_stmt_close(st);
      return nullptr;
    }
    stmts_[call.procedure] = st;
    return st;
  }

  std::string StmtError(MYSQL_STMT* st, unsigned* err, std::string* outcome) {
    *err = mysql_stmt_errno(st);
    // Copied into a string now, because the statement that owns the text is closed a few lines
    // below.
    std::string text = mysql_stmt_error(st);
    *outcome = "error " + std::to_string(*err);
    // A failed statement is prepared again next time.
    for (auto it = stmts_.begin(); it != stmts_.end(); ++it)
      if (it->second == st) {
        mysql_stmt_close(st);
        // Taken out of the map as well as closed, or Drop would close it a second time. The erase
        // invalidates the iterator, so the loop must end here.
        stmts_.erase(it);
        break;
      }
    return ErrorReply(*err, text);
  }

  // Binds the values, runs the statement and turns its first result set into the reply. On failure
  // err carries the number by which Run decides between answering and reconnecting.
  std::string Execute(const qgate::Call& call, unsigned* err, std::string* outcome) {
    std::string text;
    MYSQL_STMT* st = Prepared(call, err, &text);
    if (!st) {
      *outcome = "error " + std::to_string(*err);
      return ErrorReply(*err, text);
    }
    // The binds hold addresses into params, lengths and the call's strings, so the vectors get
    // their full size up front and must live until the statement has been executed.
    std::vector<MYSQL_BIND> params(call.values.size());
    std::vector<unsigned long> lengths(call.values.size());
    for (size_t i = 0; i < call.values.size(); ++i) {
      // The zeroed fields are the defaults the library expects; a null is_null pointer means that
      // the value is not NULL.
      memset(&params[i], 0, sizeof params[i]);
      lengths[i] = call.values[i].size();
      // Every value is sent as text, and the server converts it to the type of the procedure's
      // parameter.
      params[i].buffer_type = MYSQL_TYPE_STRING;
      params[i].buffer = const_cast<char*>(call.values[i].data());
      params[i].buffer_length = lengths[i];
      params[i].length = &lengths[i];
    }
    // A procedure without values has nothing to bind, so the step is skipped.
    if (!params.empty() && mysql_stmt_bind_param(st, params.data()) != 0)
      return StmtError(st, err, outcome);
    if (mysql_stmt_execute(st) != 0) return StmtError(st, err, outcome);
    std::string reply;
    int rows = 0;
    bool first = true;
    int status = 0;
    // A CALL gives one result for each SELECT in the procedure and a last one without columns that
    // carries the status. All of them have to be taken off the connection, or the next statement
    // on it would fail as out of sync.
    do {
      if (mysql_stmt_field_count(st) > 0) {
        // Only the first set with columns goes into the reply; later ones are thrown away by the
        // free below.
        if (first && !ReadRows(st, &reply, &rows)) return StmtError(st, err, outcome);
        first = false;
        mysql_stmt_free_result(st);
      }
      // Returns 0 when another result follows, -1 when there is none and a positive number on an
      // error.
      status = mysql_stmt_next_result(st);
    } while (status == 0);
    if (status > 0) return StmtError(st, err, outcome);
    *outcome = std::to_string(rows) + " rows";
    // An empty line ends the reply; with no rows the reply is that line alone.
    return reply.empty() ? "\n\n" : reply + "\n";
  }

  // The first result set as text rows.
  bool ReadRows(MYSQL_STMT* st, std::string* out, int* rows) {
    // Must be set before the result is stored: only then does the library work out max_length, the
    // longest value of each column, from which the buffers are sized.
    my_bool updateMax = 1;
    mysql_stmt_attr_set(st, STMT_ATTR_UPDATE_MAX_LENGTH, &updateMax);
    if (mysql_stmt_store_result(st) != 0) return false;
    MYSQL_RES* meta = mysql_stmt_result_metadata(st);
    if (!meta) return false;
    unsigned n = mysql_num_fields(meta);
    MYSQL_FIELD* fields = mysql_fetch_fields(meta);
    std::vector<MYSQL_BIND> binds(n);
    std::vector<std::vector<char>> bufs(n);
    std::vector<unsigned long> lens(n);
    std::vector<my_bool> nulls(n);
    for (unsigned i = 0; i < n; ++i) {
      // The extra byte keeps the buffer from being empty when a column holds nothing but empty or
      // NULL values, where max_length is 0.
      bufs[i].resize(fields[i].max_length + 1);
      memset(&binds[i], 0, sizeof binds[i]);
      binds[i].buffer_type = MYSQL_TYPE_STRING;
      binds[i].buffer = bufs[i].data();
      binds[i].buffer_length = bufs[i].size();
      // The fetch writes lengths and NULL marks through these addresses, so lens and nulls must
      // not be resized after this.
      binds[i].length = &lens[i];
      binds[i].is_null = &nulls[i];
    }
    // fields points into meta and must not be used from here on; the sizes have already gone into
    // bufs.
    mysql_free_result(meta);
    if (mysql_stmt_bind_result(st, binds.data()) != 0) return false;
    int rc;
    // A row reported as truncated is still used, with what fits in its buffers.
    while ((rc = mysql_stmt_fetch(st)) == 0 || rc == MYSQL_DATA_TRUNCATED) {
      for (unsigned i = 0; i < n; ++i) {
        if (i) out->push_back('\t');
        // A NULL leaves its field empty, so the values 7, NULL and a become "7", tab, tab, "a".
        // lens holds the full length of the value, which the minimum limits to what the buffer
        // has.
        if (!nulls[i]) AppendField(out, bufs[i].data(), std::min<unsigned long>(lens[i], bufs[i].size()));
      }
      out->push_back('\n');
      ++*rows;
    }
    // The loop also ends on a fetch error; only the regular end of the rows counts as success.
    return rc == MYSQL_NO_DATA;
  }

  // Null exactly while there is no connection; Run relies on this to know when to connect.
  MYSQL* db_ = nullptr;
  std::map<std::string, MYSQL_STMT*> stmts_;
  std::string mysql_error_text_;
};

// Only a well-formed call reaches the database, so refused lines are answered even when it is
// down. ParseCall has set the procedure name before it reports an unknown procedure or a wrong
// number of values, which lets those replies name it.
std::string Answer(Database* db, const std::string& line, std::string* outcome) {
  qgate::Call call;
  switch (qgate::ParseCall(line, &call)) {
    case qgate::kCallOk:
      return db->Run(call, outcome);
    case qgate::kCallUnknown:
      *outcome = "refused: not offered";
      return ErrorReply(kErrUnknown, "PROCEDURE " + call.procedure + " is not offered");
    case qgate::kCallArgCount:
      *outcome = "refused: values";
      return ErrorReply(kErrArgCount, "Incorrect number of arguments for PROCEDURE " + call.procedure);
    default:
      *outcome = "refused: not a call";
      return ErrorReply(kErrRefused, "Only one procedure call per line is served");
  }
}

bool WriteAll(SSL* ssl, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    // May take only part of the text, so done moves on by what was written until nothing is left.
    int n = SSL_write(ssl, s.data() + done, static_cast<int>(s.size() - done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Handles one client in a thread of its own and owns fd, which it closes at the end. ctx is shared
// by all the threads and stays with main.
void Serve(SSL_CTX* ctx, int fd, std::string peer) {
  mysql_thread_init();
  SSL* ssl = SSL_new(ctx);
  SSL_set_fd(ssl, fd);
  if (SSL_accept(ssl) == 1) {
    // Declared inside this block so that its destructor closes the statements and the connection
    // before mysql_thread_end runs below.
    Database db;
    // Holds the bytes that do not yet make a full line: a call may arrive over several reads, and
    // one read may bring several calls.
    std::string pending;
    char chunk[kReadChunk];
    bool open = true;
    while (open) {
      size_t nl;
      // Every complete line is answered before the next read. A client that waits for its reply
      // sends nothing more, so reading first would leave both sides waiting.
      while ((nl = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        std::string outcome;
        std::string reply = Answer(&db, line, &outcome);
        // Logged before the reply is sent, so a client that has its answer finds the call in the
        // log.
        Log(peer, line, outcome);
        if (!WriteAll(ssl, reply)) {
          open = false;
          break;
        }
      }
      if (!open) break;
      // No newline is left in pending here, so the limit applies to a single unfinished line and
      // not to several short ones that came together.
      if (pending.size() > kMaxLine) {
        Log(peer, "(line too long)", "closed");
        WriteAll(ssl, ErrorReply(kErrRefused, "Line too long"));
        break;
      }
      int n = SSL_read(ssl, chunk, sizeof chunk);
      if (n <= 0) break;
      pending.append(chunk, static_cast<size_t>(n));
    }
    SSL_shutdown(ssl);
  } else {
    Log(peer, "(handshake)", "failed");
  }
  SSL_free(ssl);
  close(fd);
  mysql_thread_end();
}

bool ParseArgs(int argc, char** argv) {
  std::map<std::string, std::string*> texts = {
      {"--cert", &g_opt.cert},         {"--key", &g_opt.key},
      {"--socket", &g_opt.socket},     {"--user", &g_opt.user},
      {"--password-file", &g_opt.passwordFile}, {"--database", &g_opt.database},
      {"--log", &g_opt.log},           {"--port-file", &g_opt.portFile}};
  // Options come as name and value, two arguments a step.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string k = argv[i];
    if (k == "--port") {
      g_opt.port = atoi(argv[i + 1]);
    } else if (texts.count(k)) {
      *texts[k] = argv[i + 1];
    } else {
      fprintf(stderr, "qgateway: unknown option %s\n", argv[i]);
      return false;
    }
  }
  // The log and the password file may be left out, and a port of 0 lets the system choose;
  // everything else is required.
  return !g_opt.cert.empty() && !g_opt.key.empty() && !g_opt.socket.empty() &&
         !g_opt.user.empty() && !g_opt.database.empty() && !g_opt.portFile.empty();
}

bool ReadPassword() {
  if (g_opt.passwordFile.empty()) return true;
  FILE* f = fopen(g_opt.passwordFile.c_str(), "r");
  if (!f) return false;
  char buf[256] = {0};
  // An empty file counts as a failure, while a file with just a newline gives an empty password.
  bool ok = fgets(buf, sizeof buf, f) != nullptr;
  fclose(f);
  g_password = buf;
  while (!g_password.empty() && (g_password.back() == '\n' || g_password.back() == '\r')) g_password.pop_back();
  return ok;
}

SSL_CTX* MakeContext() {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) return nullptr;
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION);
  // The last check compares the key with the certificate, so a pair that does not match stops the
  // program at start and not at the first handshake.
  if (SSL_CTX_use_certificate_chain_file(ctx, g_opt.cert.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, g_opt.key.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(ctx) != 1) {
    ERR_print_errors_fp(stderr);
    SSL_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

// Listens on 127.0.0.1 and writes the port once it accepts, by rename so a reader never sees
// half a number.
int Listen() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  int one = 1;
  // Lets a fixed port be bound again while connections of an earlier run are still being wound
  // down.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(g_opt.port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // getsockname fills in the port the system chose when 0 was asked for. listen comes before the
  // port is written, so a client that reads it early is queued until main accepts.
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, kListenBacklog) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(fd);
    return -1;
  }
  std::string tmp = g_opt.portFile + ".part";
  FILE* f = fopen(tmp.c_str(), "w");
  if (!f) {
    close(fd);
    return -1;
  }
  fprintf(f, "%d\n", ntohs(a.sin_port));
  fclose(f);
  if (rename(tmp.c_str(), g_opt.portFile.c_str()) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  if (!ParseArgs(argc, argv)) {
    fprintf(stderr, "usage: qgateway --cert F --key F --socket PATH --user NAME --password-file F "
                    "--database NAME --log F --port-file F [--port N]\n");
    return 2;
  }
  // Writing to a client that has gone away would otherwise raise SIGPIPE and end the whole
  // process; ignored, it is just a failed write that ends that one connection.
  signal(SIGPIPE, SIG_IGN);
  if (!ReadPassword()) {
    fprintf(stderr, "qgateway: cannot read the password file\n");
    return 1;
  }
  if (!g_opt.log.empty()) g_log = fopen(g_opt.log.c_str(), "a");
  // Called while there is only one thread, because the library's first initialisation is not
  // thread-safe.
  mysql_library_init(0, nullptr, nullptr);
  SSL_CTX* ctx = MakeContext();
  if (!ctx) return 1;
  // Comes after the certificate is loaded: the port file appears only once the gateway can do
  // handshakes.
  int lfd = Listen();
  if (lfd < 0) {
    perror("qgateway: listen");
    return 1;
  }
  for (;;) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    int fd = accept(lfd, reinterpret_cast<sockaddr*>(&peer), &len);
    if (fd < 0) {
      // A signal that interrupts the wait is no reason to stop serving.
      if (errno == EINTR) continue;
      perror("qgateway: accept");
      return 1;
    }
    char name[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &peer.sin_addr, name, sizeof name);
    std::string who = std::string(name) + ":" + std::to_string(ntohs(peer.sin_port));
    // The thread gets its own copy of the peer's name and takes over fd. Nobody joins it, so a
    // slow client does not hold up the accept loop.
    std::thread(Serve, ctx, fd, who).detach();
  }
}
