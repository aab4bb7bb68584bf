/* A pass-through file system for tests that stands in for a failing card or a dead
 * network share. It shows the folder SOURCE at MOUNTPOINT and looks at two files in
 * the folder CONTROL at each request:
 *   CONTROL/hold       while it exists, a read that reaches the byte offset written in
 *                      it (decimal; 0 when empty) waits until the file is gone. A name
 *                      after the number ("-" for any) holds only reads of files whose
 *                      path ends so; "workers" after that only reads by a thread that is
 *                      not its process's first (a program's worker, not its window's).
 *                      While a read waits, CONTROL/holding exists.
 *   CONTROL/hold-write the same for writes: a write that reaches the byte offset (and,
 *                      after it, of a file whose path ends in the name, "-" for any)
 *                      waits while the file exists, with CONTROL/holding there.
 *   CONTROL/hold-sync  while it exists, fsync of a file whose path ends in the name in
 *                      it ("-" or nothing for any) waits, as on a card that takes the
 *                      data but not the write-back. The flush at each close goes on:
 *                      the kernel sends it with no way to give up, so holding it would
 *                      keep even a killed process from ending.
 *   CONTROL/stall-statfs  while it exists, asking the file system about itself (statfs)
 *                      waits, as a stale network share does.
 *   CONTROL/fail-sync  while it exists, flushing a file (fsync, and the flush at each
 *                      close) fails with EIO, as a medium that fails at write-back does.
 *   CONTROL/fail-reads while it exists, a read that touches a byte from FROM up to TO
 *                      (two decimal numbers in it) fails with EIO, as a card's bad
 *                      sectors do.
 * Usage: stall_fs SOURCE MOUNTPOINT CONTROL [fuse options...]
 */
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

static const char* g_source;
static char g_holdFile[PATH_MAX];
static char g_holdWriteFile[PATH_MAX];
static char g_holdSyncFile[PATH_MAX];
static char g_failSyncFile[PATH_MAX];
static char g_failReadsFile[PATH_MAX];
static char g_holdingFile[PATH_MAX];
static char g_stallStatfsFile[PATH_MAX];

static void real_path(char* out, const char* path) { snprintf(out, PATH_MAX, "%s%s", g_source, path); }

static int exists(const char* file) { return access(file, F_OK) == 0; }

/* True when the thread `tid` is not the first thread of its process. */
static int is_worker(pid_t tid) {
  char file[64];
  snprintf(file, sizeof file, "/proc/%d/status", (int)tid);
  FILE* f = fopen(file, "r");
  if (f == NULL) return 0;
  char line[256];
  int tgid = (int)tid;
  while (fgets(line, sizeof line, f) != NULL) {
    if (sscanf(line, "Tgid: %d", &tgid) == 1) break;
  }
  fclose(f);
  return tgid != (int)tid;
}

/* True when the thread `tid` is being killed (its process ending): SIGKILL pending. */
static int is_killed(pid_t tid) {
  char file[64];
  snprintf(file, sizeof file, "/proc/%d/status", (int)tid);
  FILE* f = fopen(file, "r");
  if (f == NULL) return 1;
  char line[256];
  int killed = 0;
  unsigned long long mask = 0;
  while (fgets(line, sizeof line, f) != NULL) {
    if (sscanf(line, "SigPnd: %llx", &mask) == 1 || sscanf(line, "ShdPnd: %llx", &mask) == 1) {
      killed |= (mask & (1ULL << (SIGKILL - 1))) != 0;
    }
  }
  fclose(f);
  return killed;
}

/* True when `path` ends in `name`, or `name` is "-". */
static int path_ends_in(const char* path, const char* name) {
  if (strcmp(name, "-") == 0) return 1;
  const size_t pl = strlen(path), nl = strlen(name);
  return nl <= pl && strcmp(path + pl - nl, name) == 0;
}

/* True while a read (or write, as told by `holdFile`) of `path` up to byte `end`, by
 * the thread `tid`, is to wait. */
static int held_by(const char* holdFile, const char* path, off_t end, pid_t tid) {
  FILE* f = fopen(holdFile, "r");
  if (f == NULL) return 0;
  long long from = 0;
  char name[PATH_MAX] = "-";
  char who[32] = "all";
  const int n = fscanf(f, "%lld %4095s %31s", &from, name, who);
  fclose(f);
  if (n < 1) from = 0;
  if (!path_ends_in(path, name)) return 0;
  if (strcmp(who, "workers") == 0 && !is_worker(tid)) return 0;
  return end > from;
}

/* True while a flush of `path` is to wait. */
static int sync_held(const char* path) {
  FILE* f = fopen(g_holdSyncFile, "r");
  if (f == NULL) return 0;
  char name[PATH_MAX] = "-";
  const int n = fscanf(f, "%4095s", name);
  fclose(f);
  return n < 1 || path_ends_in(path, name);
}

/* Waits while `still` says so, telling CONTROL/holding; a caller being killed ends the
 * wait, as on a share that gives up a request when its caller is killed; otherwise
 * its process could not end at all. False when it was. */
static int wait_while(int (*still)(const void*), const void* what, pid_t tid) {
  if (!still(what)) return 1;
  close(open(g_holdingFile, O_WRONLY | O_CREAT, 0644));
  while (still(what)) {
    if (is_killed(tid)) return 0;
    usleep(5000);
  }
  return 1;
}

struct io_request {
  const char* holdFile;
  const char* path;
  off_t end;
  pid_t tid;
};

static int io_held(const void* what) {
  const struct io_request* r = what;
  return held_by(r->holdFile, r->path, r->end, r->tid);
}

static int sync_held_for(const void* what) { return sync_held(what); }

/* True when a read of bytes `from` up to `end` touches the failing range. */
static int fails(off_t from, off_t end) {
  FILE* f = fopen(g_failReadsFile, "r");
  if (f == NULL) return 0;
  long long first = 0, last = 0;
  const int n = fscanf(f, "%lld %lld", &first, &last);
  fclose(f);
  return n == 2 && from < last && end > first;
}

static int sv_getattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
  if (fi != NULL) return fstat((int)fi->fh, st) == 0 ? 0 : -errno;
  char p[PATH_MAX];
  real_path(p, path);
  return lstat(p, st) == 0 ? 0 : -errno;
}

static int sv_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* fi,
                      enum fuse_readdir_flags flags) {
  (void)offset;
  (void)fi;
  (void)flags;
  char p[PATH_MAX];
  real_path(p, path);
  DIR* d = opendir(p);
  if (d == NULL) return -errno;
  struct dirent* e;
  while ((e = readdir(d)) != NULL) fill(buf, e->d_name, NULL, 0, 0);
  closedir(d);
  return 0;
}

static int sv_open(const char* path, struct fuse_file_info* fi) {
  char p[PATH_MAX];
  real_path(p, path);
  const int fd = open(p, fi->flags & ~O_NOFOLLOW);
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  fi->direct_io = 1; /* every read reaches this program at its own offset */
  return 0;
}

static int sv_create(const char* path, mode_t mode, struct fuse_file_info* fi) {
  char p[PATH_MAX];
  real_path(p, path);
  const int fd = open(p, fi->flags & ~O_NOFOLLOW, mode);
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  fi->direct_io = 1;
  return 0;
}

static int sv_read(const char* path, char* buf, size_t size, off_t offset, struct fuse_file_info* fi) {
  const pid_t tid = fuse_get_context()->pid;
  const struct io_request request = {g_holdFile, path, offset + (off_t)size, tid};
  if (!wait_while(io_held, &request, tid)) return -EINTR;
  if (fails(offset, offset + (off_t)size)) return -EIO;
  const ssize_t n = pread((int)fi->fh, buf, size, offset);
  return n < 0 ? -errno : (int)n;
}

static int sv_write(const char* path, const char* buf, size_t size, off_t offset, struct fuse_file_info* fi) {
  const pid_t tid = fuse_get_context()->pid;
  const struct io_request request = {g_holdWriteFile, path, offset + (off_t)size, tid};
  if (!wait_while(io_held, &request, tid)) return -EINTR;
  const ssize_t n = pwrite((int)fi->fh, buf, size, offset);
  return n < 0 ? -errno : (int)n;
}

static int sv_truncate(const char* path, off_t size, struct fuse_file_info* fi) {
  if (fi != NULL) return ftruncate((int)fi->fh, size) == 0 ? 0 : -errno;
  char p[PATH_MAX];
  real_path(p, path);
  return truncate(p, size) == 0 ? 0 : -errno;
}

static int sv_flush(const char* path, struct fuse_file_info* fi) {
  (void)path;
  (void)fi;
  return exists(g_failSyncFile) ? -EIO : 0;
}

static int sv_fsync(const char* path, int datasync, struct fuse_file_info* fi) {
  if (!wait_while(sync_held_for, path, fuse_get_context()->pid)) return -EINTR;
  if (exists(g_failSyncFile)) return -EIO;
  const int r = datasync ? fdatasync((int)fi->fh) : fsync((int)fi->fh);
  return r == 0 ? 0 : -errno;
}

static int sv_release(const char* path, struct fuse_file_info* fi) {
  (void)path;
  close((int)fi->fh);
  return 0;
}

static int sv_unlink(const char* path) {
  char p[PATH_MAX];
  real_path(p, path);
  return unlink(p) == 0 ? 0 : -errno;
}

static int sv_mkdir(const char* path, mode_t mode) {
  char p[PATH_MAX];
  real_path(p, path);
  return mkdir(p, mode) == 0 ? 0 : -errno;
}

static int sv_rmdir(const char* path) {
  char p[PATH_MAX];
  real_path(p, path);
  return rmdir(p) == 0 ? 0 : -errno;
}

static int sv_mknod(const char* path, mode_t mode, dev_t dev) {
  char p[PATH_MAX];
  real_path(p, path);
  return mknod(p, mode, dev) == 0 ? 0 : -errno;
}

static int sv_rename(const char* from, const char* to, unsigned int flags) {
  if (flags != 0) return -EINVAL;
  char a[PATH_MAX], b[PATH_MAX];
  real_path(a, from);
  real_path(b, to);
  return rename(a, b) == 0 ? 0 : -errno;
}

static int sv_utimens(const char* path, const struct timespec tv[2], struct fuse_file_info* fi) {
  if (fi != NULL) return futimens((int)fi->fh, tv) == 0 ? 0 : -errno;
  char p[PATH_MAX];
  real_path(p, path);
  return utimensat(AT_FDCWD, p, tv, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

static int sv_chmod(const char* path, mode_t mode, struct fuse_file_info* fi) {
  if (fi != NULL) return fchmod((int)fi->fh, mode) == 0 ? 0 : -errno;
  char p[PATH_MAX];
  real_path(p, path);
  return chmod(p, mode) == 0 ? 0 : -errno;
}

static int sv_statfs(const char* path, struct statvfs* st) {
  (void)path;
  const pid_t tid = fuse_get_context()->pid;
  while (exists(g_stallStatfsFile)) {
    if (is_killed(tid)) return -EINTR;
    usleep(5000);
  }
  return statvfs(g_source, st) == 0 ? 0 : -errno;
}

static const struct fuse_operations kOperations = {
    .getattr = sv_getattr,
    .mknod = sv_mknod,
    .mkdir = sv_mkdir,
    .unlink = sv_unlink,
    .rmdir = sv_rmdir,
    .rename = sv_rename,
    .chmod = sv_chmod,
    .truncate = sv_truncate,
    .open = sv_open,
    .read = sv_read,
    .write = sv_write,
    .statfs = sv_statfs,
    .flush = sv_flush,
    .release = sv_release,
    .fsync = sv_fsync,
    .readdir = sv_readdir,
    .create = sv_create,
    .utimens = sv_utimens,
};

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s SOURCE MOUNTPOINT CONTROL [fuse options...]\n", argv[0]);
    return 2;
  }
  /* Ends with the test that started it, unmounting on its way out. */
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  g_source = argv[1];
  snprintf(g_holdFile, sizeof g_holdFile, "%s/hold", argv[3]);
  snprintf(g_holdWriteFile, sizeof g_holdWriteFile, "%s/hold-write", argv[3]);
  snprintf(g_holdSyncFile, sizeof g_holdSyncFile, "%s/hold-sync", argv[3]);
  snprintf(g_failSyncFile, sizeof g_failSyncFile, "%s/fail-sync", argv[3]);
  snprintf(g_failReadsFile, sizeof g_failReadsFile, "%s/fail-reads", argv[3]);
  snprintf(g_holdingFile, sizeof g_holdingFile, "%s/holding", argv[3]);
  snprintf(g_stallStatfsFile, sizeof g_stallStatfsFile, "%s/stall-statfs", argv[3]);
  char* args[64];
  int n = 0;
  args[n++] = argv[0];
  args[n++] = argv[2];
  args[n++] = "-f";
  for (int i = 4; i < argc && n < 63; ++i) args[n++] = argv[i];
  args[n] = NULL;
  return fuse_main(n, args, &kOperations, NULL);
}
