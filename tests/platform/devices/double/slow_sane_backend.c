/* A SANE backend that answers slowly: its one device takes 2 s to open, and with
   TQ_SLOW_SANE_LIST set its device list takes 2 s too. Loaded by SANE's dll backend as "tqslow". */
#include <sane/sane.h>
#include <stdlib.h>
#include <unistd.h>

static const SANE_Device kDevice = {"0", "Slow", "answering device", "virtual device"};
static const SANE_Device* kList[] = {&kDevice, NULL};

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
  (void)handle;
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
  (void)option;
  (void)action;
  (void)value;
  (void)info;
  return SANE_STATUS_INVAL;
}
SANE_Status sane_tqslow_get_parameters(SANE_Handle handle, SANE_Parameters* parameters) {
  (void)handle;
  (void)parameters;
  return SANE_STATUS_INVAL;
}
SANE_Status sane_tqslow_start(SANE_Handle handle) {
  (void)handle;
  return SANE_STATUS_INVAL;
}
SANE_Status sane_tqslow_read(SANE_Handle handle, SANE_Byte* data, SANE_Int max, SANE_Int* length) {
  (void)handle;
  (void)data;
  (void)max;
  *length = 0;
  return SANE_STATUS_EOF;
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
