# The product's sources, named from the checkout's root: the one list that both builds
# compile (CMakeLists.txt against the stand-in, cmake/windows.cmake against the SDK).
# One file per line, sorted; tests/repository/check_source_lists.sh checks that every
# source file of the product folders is here.
set(QP_PRODUCT_SOURCES
  base/app_folder.cpp
  base/trace_log.cpp
  dialog/apply_option_values.cpp
  dialog/custom_options.cpp
  dialog/option_handlers.cpp
  dialog/print_task_requested.cpp
  dialog/scaling_options.cpp
  dialog/source_requested.cpp
  dialog/task_completed.cpp
  dialog/task_presets.cpp
  dialog/task_state.cpp
  document/document_source.cpp
  document/page_layout.cpp
  document/preview_pages.cpp
  document/raster_pipe.cpp
  document/refresh_preview.cpp
  options/option_values.cpp
  session/exports.cpp
  session/print_session.cpp
  session/update_percent_visibility.cpp
  settings/parse_percent.cpp
  settings/scaling_settings.cpp
)
