# The test equipment's sources, named from the checkout's root, by the target they build
# into. None of them is ever part of quorbel_print. One file per line, sorted.

# The control surface (testing/sim/sim.h) of the print system: in libqpplatform.so and in
# qpprintsystem.dll.
set(QP_CONTROL_SURFACE_SOURCES
  testing/sim/sim.cpp
  testing/sim/user_script.cpp
)

# The control surface's windows on the stand-in, in libqpplatform.so only.
set(QP_CONTROL_SURFACE_STANDIN_SOURCES
  testing/sim/sim_window_standin.cpp
)

# The print system as a Windows Runtime component (qpprintsystem.dll), for running the
# real DLL under Wine: its entry points, the Windows sides of the print system's seams and
# the dialog's user from the environment.
set(QP_COMPONENT_SOURCES
  testing/component/apartment_windows.cpp
  testing/component/component.cpp
  testing/component/job_folder_windows.cpp
  testing/component/page_pixels_windows.cpp
  testing/component/scripted_user.cpp
  testing/component/sim_window_windows.cpp
)

# The replay print control that makes Wine's Direct2D print (the static library
# qp_wine_print_control, linked by the component and its own test), with the stand-in's
# PDF file part.
set(QP_WINE_PRINT_CONTROL_SOURCES
  platform/graphics/pdf_file.cpp
  testing/wine/d2d1_slots.c
  testing/wine/print_control.cpp
  testing/wine/replay_print_control.cpp
)
