/* A SANE backend that answers slowly or fails: loaded by SANE's dll backend as "tqslow".
   By default its one device takes 2 s to open (and is then busy), and with TQ_SLOW_SANE_LIST set
   its device list takes 2 s too. With TQ_SLOW_SANE_FAULT set the device opens at once, has no
   options and scans a grey page of 8 x 4 pixels, unless the fault names what goes wrong once the
   page has started:
     hang     the read never comes back
     exit     the process it runs in ends
     garbage  an answer of 4 GB is announced on the process's sockets, and the read never ends */
#include <sane/sane.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

static const SANE_Device kDevice = {"0", "Slow", "answering device", "virtual device"};
static const SANE_Device* kList[] = {&kDevice, NULL};

enum { kWidth = 8, kLines = 4 };
static int g_sent;
static int g_handle;

static const char* Fault(void) { return getenv("TQ_SLOW_SANE_FAULT"); }
static int FaultIs(const char* name) { return Fault() && strcmp(Fault(), name) == 0; }

static void Hang(void) {
  for (;;) pause();
}

SANE_Status sane_tqslow_init(SANE_Int* version, SANE_Auth_Callback auth) {
  (void)auth;
  if (version) *version = SANE_VERSION_CODE(1, 0, 0);
  return SANE_STATUS_GOOD;
}
void sane_tqslow_exit(void) {}
SANE_Status sane_tqslow_get_devices(const SANE_Device*** list, SANE_Bool local) {
  (void)local;
  if (getenv("TQ_SLOW_SANE_LIST")) sleep(2);
  *list = kList;
  return SANE_STATUS_GOOD;
}
SANE_Status sane_tqslow_open(SANE_String_Const name, SANE_Handle* handle) {
  (void)name;
  if (Fault()) {
    *handle = &g_handle;
    return SANE_STATUS_GOOD;
  }
  sleep(2);
  return SANE_STATUS_DEVICE_BUSY;
}
void sane_tqslow_close(SANE_Handle handle) { (void)handle; }
const SANE_Option_Descriptor* sane_tqslow_get_option_descriptor(SANE_Handle handle, SANE_Int option) {
  (void)handle;
  (void)option;
  return NULL;
}
SANE_Status sane_tqslow_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action, void* value,
                                       SANE_Int* info) {
  (void)handle;
  (void)info;
  /* Option 0 alone: the count of options, itself included. */
  if (option == 0 && action == SANE_ACTION_GET_VALUE) {
    *(SANE_Int*)value = 1;
    return SANE_STATUS_GOOD;
  }
  return SANE_STATUS_INVAL;
}
SANE_Status sane_tqslow_get_parameters(SANE_Handle handle, SANE_Parameters* parameters) {
  (void)handle;
  parameters->format = SANE_FRAME_GRAY;
  parameters->last_frame = SANE_TRUE;
  parameters->bytes_per_line = kWidth;
  parameters->pixels_per_line = kWidth;
  parameters->lines = kLines;
  parameters->depth = 8;
  return SANE_STATUS_GOOD;
}
SANE_Status sane_tqslow_start(SANE_Handle handle) {
  (void)handle;
  if (!Fault()) return SANE_STATUS_INVAL;
  g_sent = 0;
  return SANE_STATUS_GOOD;
}
SANE_Status sane_tqslow_read(SANE_Handle handle, SANE_Byte* data, SANE_Int max, SANE_Int* length) {
  (void)handle;
  *length = 0;
  if (FaultIs("hang")) Hang();
  if (FaultIs("exit")) _exit(3);
  if (FaultIs("garbage")) {
    const uint32_t header[2] = {0xFFFFFFF0u, 8};
    for (int fd = 3; fd < 1024; ++fd) {
      struct stat info;
      if (fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode)) send(fd, header, sizeof header, MSG_NOSIGNAL);
    }
    Hang();
  }
  if (g_sent >= kWidth * kLines) return SANE_STATUS_EOF;
  /* A ramp, one line a read. */
  const SANE_Int n = max < kWidth ? max : kWidth;
  for (SANE_Int i = 0; i < n; ++i) data[i] = (SANE_Byte)((g_sent + i) * 8);
  g_sent += n;
  *length = n;
  return SANE_STATUS_GOOD;
}
void sane_tqslow_cancel(SANE_Handle handle) { (void)handle; }
SANE_Status sane_tqslow_set_io_mode(SANE_Handle handle, SANE_Bool non_blocking) {
  (void)handle;
  (void)non_blocking;
  return SANE_STATUS_UNSUPPORTED;
}
SANE_Status sane_tqslow_get_select_fd(SANE_Handle handle, SANE_Int* fd) {
  (void)handle;
  (void)fd;
  return SANE_STATUS_UNSUPPORTED;
}
