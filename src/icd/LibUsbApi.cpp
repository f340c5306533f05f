/*
 * Builds the libusb function table on first call as a function-local static and hands every caller
 * a reference to that same table.
 */
#include "icd/LibUsbApi.h"

namespace dedavi {

const TLibUsbApi& SystemLibUsb() {
  // The braced initializer is positional, so each entry must stay in the same order as the fields
  // of TLibUsbApi.
  static const TLibUsbApi api = {
      libusb_init,
      libusb_exit,
      libusb_get_device_list,
      libusb_free_device_list,
      libusb_get_bus_number,
      libusb_get_device_address,
      libusb_get_device_descriptor,
      libusb_open,
      libusb_close,
      libusb_claim_interface,
      libusb_release_interface,
      libusb_control_transfer,
      libusb_bulk_transfer,
      libusb_has_capability,
      libusb_hotplug_register_callback,
      libusb_hotplug_deregister_callback,
      libusb_handle_events_timeout_completed,
      libusb_strerror,
  };
  return api;
}

}  // namespace dedavi
