/*
 * Declares a table of function pointers whose signatures follow libusb's own argument order, so
 * each real libusb function can be stored in it directly. TLibUsbPort reaches libusb only through
 * a reference to such a table. SystemLibUsb returns the one bound to the linked library.
 */
#pragma once
// The libusb calls the USB port makes, as a table so tests can stand in for the library.

#include <libusb.h>

namespace dedavi {

// SystemLibUsb fills this struct by position, so reordering, adding or removing a field means
// changing that initializer the same way.
struct TLibUsbApi {
  int (*init)(libusb_context**);
  void (*exit)(libusb_context*);
  // Returns the device count or a negative libusb error. A list it hands out must go back through
  // free_device_list.
  ssize_t (*get_device_list)(libusb_context*, libusb_device***);
  void (*free_device_list)(libusb_device**, int unref);
  uint8_t (*get_bus_number)(libusb_device*);
  uint8_t (*get_device_address)(libusb_device*);
  int (*get_device_descriptor)(libusb_device*, libusb_device_descriptor*);
  int (*open)(libusb_device*, libusb_device_handle**);
  void (*close)(libusb_device_handle*);
  int (*claim_interface)(libusb_device_handle*, int);
  int (*release_interface)(libusb_device_handle*, int);
  int (*control_transfer)(libusb_device_handle*, uint8_t requestType, uint8_t request,
                          uint16_t value, uint16_t index, unsigned char* data, uint16_t length,
                          unsigned int timeoutMs);
  int (*bulk_transfer)(libusb_device_handle*, unsigned char endpoint, unsigned char* data,
                       int length, int* transferred, unsigned int timeoutMs);
  int (*has_capability)(uint32_t);
  int (*hotplug_register_callback)(libusb_context*, int events, int flags, int vendorId,
                                   int productId, int deviceClass, libusb_hotplug_callback_fn,
                                   void* userData, libusb_hotplug_callback_handle*);
  void (*hotplug_deregister_callback)(libusb_context*, libusb_hotplug_callback_handle);
  // The port passes a timeval for the wait and null for completed. Hot-plug callbacks run inside
  // this call.
  int (*handle_events_timeout_completed)(libusb_context*, timeval*, int* completed);
  const char* (*strerror)(int);
};

// The table of the linked libusb.
const TLibUsbApi& SystemLibUsb();

}  // namespace dedavi
