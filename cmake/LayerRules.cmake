# The layers of the module, lowest first, and the lower layers each one may use. A layer is a
# folder of the source tree; viewer sits above report, beside binding, and neither uses the other.
set(RV_LAYERS db mesaje demo reports query report viewer binding lookup window module)

set(RV_USES_db "")
set(RV_USES_mesaje "")
set(RV_USES_demo db)
set(RV_USES_reports "")
set(RV_USES_query db)
set(RV_USES_report db reports)
set(RV_USES_viewer db reports report mesaje)
set(RV_USES_binding db reports query report)
set(RV_USES_lookup db mesaje)
set(RV_USES_window db mesaje reports query report viewer binding lookup)
set(RV_USES_module db mesaje demo reports query report viewer binding lookup window)
