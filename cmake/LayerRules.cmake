# The layers of the module, lowest first, and the lower layers each one may use. A layer is a
# folder of the source tree; export sits above report, and viewer above export, beside binding,
# and neither of those two uses the other.
set(RV_LAYERS db mesaje demo reports query report export viewer binding lookup window module)

set(RV_USES_db "")
set(RV_USES_mesaje "")
set(RV_USES_demo db)
set(RV_USES_reports "")
set(RV_USES_query db)
set(RV_USES_report db reports)
set(RV_USES_export db reports report)
set(RV_USES_viewer db reports report export mesaje)
set(RV_USES_binding db reports query report export)
set(RV_USES_lookup db mesaje)
set(RV_USES_window db mesaje reports query report export viewer binding lookup)
set(RV_USES_module db mesaje demo reports query report export viewer binding lookup window)
