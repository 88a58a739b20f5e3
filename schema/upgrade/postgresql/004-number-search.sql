-- Byte-order indexes for card numbers and serials typed without letters.
create index if not exists ix_t_fkb_tjkh_prefix on t_fkb (tjkh text_pattern_ops);
create index if not exists ix_t_fkb_kbh_prefix on t_fkb (kbh text_pattern_ops);
delete from schema_version;
insert into schema_version (version) values (4);
