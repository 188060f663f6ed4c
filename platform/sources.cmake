# The stand-in's sources, named from the checkout's root, by the target they build into
# (platform/CMakeLists.txt for libqpplatform.so, cmake/windows.cmake for the print system
# component). One file per line, sorted.

# The print system: in libqpplatform.so and, with the control surface and the Windows
# sides of its seams (testing/sources.cmake), in qpprintsystem.dll. Of the COM runtime
# only the class registry and fault injection, which Windows does not have.
set(QP_PRINT_SYSTEM_SOURCES
  platform/com/activation.cpp
  platform/com/fault.cpp
  platform/printing/apartment_delivery.cpp
  platform/printing/dialog_threads.cpp
  platform/printing/event_source.cpp
  platform/printing/option_details.cpp
  platform/printing/package_targets.cpp
  platform/printing/page_ranges.cpp
  platform/printing/print_dialog.cpp
  platform/printing/print_manager.cpp
  platform/printing/print_system.cpp
  platform/printing/print_task.cpp
  platform/printing/printer_link.cpp
  platform/printing/printer_model.cpp
  platform/printing/property_values.cpp
  platform/printing/query_faults.cpp
  platform/printing/standard_options.cpp
  platform/printing/string_vector.cpp
  platform/printing/task_options.cpp
  platform/printing/ui_operation.cpp
  platform/printing/winrt_text.cpp
)

# The rest of the stand-in, in libqpplatform.so only: the COM runtime, Win32, the
# graphics, and the stand-in sides of the print system's seams (NAME_standin.cpp).
set(QP_STANDIN_SOURCES
  platform/com/activation_standin.cpp
  platform/com/apartment.cpp
  platform/com/free_threaded_marshaler.cpp
  platform/com/hstring.cpp
  platform/com/task_memory.cpp
  platform/graphics/cubic_resampler.cpp
  platform/graphics/d2d_device_context.cpp
  platform/graphics/d2d_factory.cpp
  platform/graphics/d2d_resources.cpp
  platform/graphics/d3d11_device.cpp
  platform/graphics/format_converter.cpp
  platform/graphics/image_pixels.cpp
  platform/graphics/pdf_file.cpp
  platform/graphics/pdf_print_control.cpp
  platform/graphics/pdf_writer.cpp
  platform/graphics/pixel_buffer.cpp
  platform/graphics/pixel_rows.cpp
  platform/graphics/png_decoder.cpp
  platform/graphics/stored_rows_check.cpp
  platform/graphics/surface_access.cpp
  platform/graphics/texture2d.cpp
  platform/graphics/texture_memory.cpp
  platform/graphics/wic_bitmap.cpp
  platform/graphics/wic_imaging_factory.cpp
  platform/printing/apartment_standin.cpp
  platform/printing/job_folder_standin.cpp
  platform/printing/page_pixels_standin.cpp
  platform/win32/bounded_format.cpp
  platform/win32/environment.cpp
  platform/win32/file_system.cpp
  platform/win32/handle_io.cpp
  platform/win32/handle_table.cpp
  platform/win32/last_error.cpp
  platform/win32/modules.cpp
  platform/win32/pipes.cpp
  platform/win32/private_profile.cpp
  platform/win32/share_modes.cpp
  platform/win32/threads_and_time.cpp
  platform/win32/utf.cpp
  platform/win32/windows_registry.cpp
)

# The IPP printers, in libqpplatform.so only: they need libcups, which Windows lacks. The
# print system reaches them only through printing/printer_link.h and works without them.
set(QP_IPP_SOURCES
  platform/printing/ipp_printer.cpp
  platform/printing/ipp_raster.cpp
)
