/*
 * Forks, runs the callback in the child and carries its bytes back through a pipe. The parent
 * reads to the end before waiting, since a child blocked on a full pipe would never exit.
 */
#include "InChild.h"

#include <sys/wait.h>
#include <unistd.h>

QByteArray InChild(const std::function<QByteArray()>& body, int* exitStatus) {
  int p[2];
  if (pipe(p) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    const QByteArray out = body();
    qsizetype done = 0;
    while (done < out.size()) {
      const ssize_t n = write(p[1], out.constData() + done, static_cast<size_t>(out.size() - done));
      if (n <= 0) _exit(5);
      done += n;
    }
    _exit(0);
  }
  // While the parent holds this end open, read never reports end of file.
  close(p[1]);
  QByteArray out;
  char buf[4096];
  for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) out.append(buf, n);
  close(p[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (exitStatus) *exitStatus = status;
  return out;
}
