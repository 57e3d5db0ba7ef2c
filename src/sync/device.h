/* device.h - the sync device: hands out tracks by name, each read once from
 * its track file.
 *
 *   struct sync_device *dev = sync_create_device("../data/sync");
 *   const struct sync_track *fov = sync_get_track(dev, "Camera:fov");
 *   double v = sync_get_val(fov, row);        // track.h
 *
 * The track "Camera:fov" is read from "../data/sync_Camera:fov.track": the
 * prefix, "_", the name unchanged, ".track". A missing file is no error: the
 * track has no keys and reads 0.0 everywhere.
 *
 * The device only finds, opens and closes the files: the path rule and the
 * reading of keys (sync_track_path, sync_read_keys) are the track file
 * format's, in track_file.h, which says how a file that ends early or
 * whose count is wrong is read. A path longer than 1023 characters is not
 * opened (the track has no keys).
 */
#ifndef SYNC_DEVICE_H
#define SYNC_DEVICE_H

#include "sync/data.h"
#include "sync/track_file.h"

/* The callbacks (sync_io_cb, track_file.h) through which a new device
 * reads track files: fopen, fread and fclose. */
extern const struct sync_io_cb sync_default_io;

struct sync_device {
  char* path_prefix;
  struct sync_data data;
  struct sync_io_cb io;
};

/* A device with no tracks and the default callbacks; null without memory. */
struct sync_device* sync_create_device(const char* path_prefix);
void sync_destroy_device(struct sync_device* d);
void sync_set_io_cb(struct sync_device* d, const struct sync_io_cb* cb);

/* The track called `name`, created and read from its file on the first
 * request for that name. Never null. */
const struct sync_track* sync_get_track(struct sync_device* d, const char* name);

#endif
